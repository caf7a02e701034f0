// Starting the programs the agent hands work to, and naming its shared files.
#include "agent_context.h"

#include "platform/fs.h"
#include "platform/process.h"

namespace ravlin {

void SystemProgramStarter::Start(const std::string& command_line) {
  platform::StartOptions options;
  options.starter_directory = folder_;
  options.working_directory = folder_;
  options.wait = platform::WaitMode::None;
  // A failed start is not reported: the server asks again when it finds no fresh data.
  platform::start_process(command_line, options, clock_);
}

std::string AgentContext::File(const char* name) const { return platform::fs::join(folder, name); }

}  // namespace ravlin
