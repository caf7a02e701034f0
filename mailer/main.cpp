// dovrin: the mailer. One run per start; the command line's switches choose the work.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "agent/host_identity.h"
#include "agent/trace_channel.h"
#include "mailer_context.h"
#include "mailer_run.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"

namespace {

// The agent's trace channel as the mailer's: lines arrive formatted and go through as text.
class AgentTrace : public dovrin::TraceChannel {
 public:
  explicit AgentTrace(CVmDbgOutA& channel) : channel_(channel) {}
  void Write(const std::string& line) override { channel_.TraceWrite(kTraceLevelInfo, "%s", line.c_str()); }

 private:
  CVmDbgOutA& channel_;
};

// The agent's host identity: the reports show the first address of the host name's list, the
// error mails the last (the agent's choice against an empty reference).
class AgentHost : public dovrin::HostIdentity {
 public:
  std::string MacAddress() override { return ravlin::GetMacAddress(); }
  std::optional<std::string> IpAddress(bool last) override {
    std::string address = last ? ravlin::ChooseAddress("") : ravlin::FirstAddress();
    if (address.empty()) return std::nullopt;
    return address;
  }
};

}  // namespace

int main(int argc, char** argv) {
  try {
    auto machine = platform::Machine::from_environment();
    if (!machine) {
      std::fprintf(stderr, "dovrin: no machine directory: %s\n", machine.status().message().c_str());
      return 0;
    }
    // The trace channel and the host identity are the agent's. Without a trace library the mailer
    // runs without trace.
    CVmDbgOutA channel;
    const bool traced = channel.Open(dovrin::kTraceTag);
    AgentTrace agent_trace(channel);
    dovrin::SilentTrace silent;
    dovrin::TraceChannel& trace = traced ? static_cast<dovrin::TraceChannel&>(agent_trace) : silent;
    AgentHost host;
    dovrin::MailerEnvironment environment{*machine, platform::system_clock(), platform::time_scale(), trace, host,
                                          platform::fs::executable_directory(), dovrin::kSmtpLibraryName,
                                          platform::utf8_to_code_page};
    const int exit_code = dovrin::RunMailer(platform::program_argument_text(argc, argv), environment);
    if (traced) channel.Close();
    return exit_code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dovrin: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "dovrin: unexpected failure\n");
  }
  return 0;
}
