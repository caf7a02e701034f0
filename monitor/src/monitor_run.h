#pragma once
// One run of the device monitor: take the single-instance mutex, resolve the profile, poll every
// usable printer as the command script directs, publish the device data file, start the
// follow-up programs and switch unsolicited status back on for the status monitor's printers.
#include <string>

namespace platform {
class Clock;
class Machine;
}  // namespace platform

namespace orvek {

inline constexpr const char* kMonitorMutexName = "Global\\Zentari-Monitor";
inline constexpr const char* kResultSection = "RESULT";
inline constexpr const char* kResultKey = "file";
inline constexpr const char* kPostprocSection = "POSTPROC";
// The port table is asked for up to 50 times, 3000 ms apart, while the spooler reports no ports.
inline constexpr int kPortTableAttempts = 50;
inline constexpr std::int64_t kPortTableRetryWaitMs = 3000;

// Exit codes: 1 after a complete run; 0 when another monitor runs or the port library is missing.
inline constexpr int kExitCompleteRun = 1;
inline constexpr int kExitNothingDone = 0;

struct MonitorEnvironment {
  const platform::Machine& machine;
  platform::Clock& clock;
  std::string monitor_folder;  // the folder of the monitor's executable
  std::string computer_name;
};

// `profile` is the argument text, used whole. Returns the exit code.
int run_monitor(const std::string& profile, const MonitorEnvironment& environment);

}  // namespace orvek
