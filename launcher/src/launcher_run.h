#pragma once
// One run of the status-monitor launcher: for every local printer on a directly attached port, in
// the spooler's order, start the status monitor for it and wait for it (at most a minute) before
// the next one, so that the monitor registers each printer in turn.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "direct_port.h"

namespace platform {
class MachineContext;
class Registry;
}

namespace launcher {

// The longest wait for one status monitor, in program time.
inline constexpr std::int64_t kStatusMonitorWaitMs = 60000;
// Every run ends with this exit code, whatever happened.
inline constexpr int kLauncherExitCode = 1;

// Starts one command line and waits for it to end, at most kStatusMonitorWaitMs. A start that
// fails is skipped silently by the caller.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  virtual bool start_and_wait(const std::string& command_line) = 0;
};

// "<program> -<printer> on <port>". A program path with a blank is quoted so that it reaches the
// starter whole, as the system would find it; the printer name goes as it stands, since the status
// monitor reads its argument text whole.
std::string status_monitor_command_line(const std::string& program, const std::string& printer,
                                        const std::string& port);

struct LauncherRun {
  platform::Registry& registry;
  const platform::MachineContext& machine;  // its spooler lists the printers
  SystemGeneration generation;
  ProgramStarter& starter;
};

struct LauncherOutcome {
  std::vector<std::string> started;  // the command lines started, in order
  std::size_t accepted_printers = 0;  // printers on a direct port
  bool program_registered = false;    // a status-monitor folder was found in the registry
  std::string spooler_failure;        // why the printers could not be listed; empty when they were
};

LauncherOutcome run_launcher(const LauncherRun& run);

}  // namespace launcher
