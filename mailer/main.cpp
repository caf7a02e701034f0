// dovrin: the mailer. One run per start; the command line's switches choose the work.
#include <cstdio>
#include <exception>
#include <string>

#include "mailer_context.h"
#include "mailer_run.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  try {
    auto machine = platform::Machine::from_environment();
    if (!machine) {
      std::fprintf(stderr, "dovrin: no machine directory: %s\n", machine.status().message().c_str());
      return 0;
    }
    // The trace channel and the host identity are the agent's; until they are linked here the
    // mailer runs without trace and reports no MAC or IP address.
    dovrin::SilentTrace trace;
    dovrin::UnknownHost host;
    dovrin::MailerEnvironment environment{*machine, platform::system_clock(), platform::time_scale(), trace, host,
                                          platform::fs::executable_directory(), dovrin::kSmtpLibraryName,
                                          platform::utf8_to_code_page};
    return dovrin::RunMailer(platform::program_argument_text(argc, argv), environment);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dovrin: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "dovrin: unexpected failure\n");
  }
  return 0;
}
