// The seams over the emulated machine's named objects, processes and service manager.
#include "machine_services.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

namespace zencfg {

bool MachineNamedObjects::exists(const std::string& name) { return platform::NamedMutex::exists(machine_, name); }

bool MachineNamedObjects::free_to_take(const std::string& name) {
  platform::NamedMutex mutex = platform::NamedMutex::create(machine_, name, true);
  const bool free = mutex.valid() && !mutex.already_existed();
  mutex.close();
  return free;
}

bool MachineProgramStarter::start(const std::string& command_line) {
  platform::StartOptions options;
  options.starter_directory = platform::fs::executable_directory();
  const platform::StartResult result = platform::start_process(command_line, options, platform::system_clock());
  if (!result.started) {
    std::fprintf(stderr, "zencfg: cannot start \"%s\": %s\n", command_line.c_str(), result.error.c_str());
  }
  return result.started;
}

// TODO(seam): the machine's service manager is not in the tree yet; until it is, the agent
// service counts as absent and Start/Stop do nothing.
std::optional<ServiceState> MachineServiceControl::query(const std::string&) { return std::nullopt; }
bool MachineServiceControl::start(const std::string&) { return false; }
bool MachineServiceControl::stop(const std::string&) { return false; }

}  // namespace zencfg
