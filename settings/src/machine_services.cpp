// The seams over the emulated machine's named objects, processes and service manager.
#include "machine_services.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

namespace zencfg {

// Only asks whether a named mutex of this name is present on the machine; nothing is created here.
bool MachineNamedObjects::exists(const std::string& name) { return platform::NamedMutex::exists(machine_, name); }

bool MachineNamedObjects::free_to_take(const std::string& name) {
  // Probes by creating the named mutex. The answer is true only when a handle comes back and the
  // object was not there before, so an existing name and a failed create both give false. The
  // handle lives only in this local.
  auto mutex = platform::NamedMutex::create(machine_, name, true);
  return mutex && !mutex->already_existed();
}

bool MachineProgramStarter::start(const std::string& command_line) {
  platform::StartOptions options;
  options.starter_directory = platform::fs::executable_directory();
  const auto started = platform::start_process(command_line, options, platform::system_clock());
  // A failed start is reported on standard error with the quoted command line and the platform's
  // status message; the caller only sees false.
  if (!started) {
    std::fprintf(stderr, "zencfg: cannot start \"%s\": %s\n", command_line.c_str(), started.status().message().c_str());
  }
  return started.ok();
}

MachineServiceControl::MachineServiceControl(const platform::Machine& machine)
    : manager_(machine, platform::system_clock()) {}

std::optional<ServiceState> MachineServiceControl::query(const std::string& service) {
  platform::ServiceStatus status;
  // A failed status query gives nullopt rather than a state, so callers can tell an unreadable
  // service from a stopped one.
  if (!manager_.query_status(service, status)) return std::nullopt;
  switch (status.state()) {
    case platform::ServiceState::Running: return ServiceState::Running;
    case platform::ServiceState::StartPending: return ServiceState::StartPending;
    case platform::ServiceState::StopPending: return ServiceState::StopPending;
    case platform::ServiceState::ContinuePending: return ServiceState::ContinuePending;
    case platform::ServiceState::PausePending: return ServiceState::PausePending;
    case platform::ServiceState::Paused: return ServiceState::Paused;
    // Stopped breaks out to the shared return below, which also covers any state value not listed
    // here.
    case platform::ServiceState::Stopped: break;
  }
  return ServiceState::Stopped;
}

// Start and stop failures are not shown in the dialog (its texts show the requested state); the
// reason goes to standard error.
bool MachineServiceControl::start(const std::string& service) {
  const platform::ServiceResult result = manager_.start_service(service);
  if (!result) std::fprintf(stderr, "zencfg: %s\n", result.message.c_str());
  return result.ok();
}

bool MachineServiceControl::stop(const std::string& service) {
  // Stopping is a control request carrying the stop code, sent through the same manager.
  const platform::ServiceResult result = manager_.control_service(service, platform::kServiceControlStop);
  if (!result) std::fprintf(stderr, "zencfg: %s\n", result.message.c_str());
  return result.ok();
}

}  // namespace zencfg
