#pragma once
// The service host's settings file "sundrel.ini", read by bare name (the machine's Windows
// folder) once at start:
//   [EXECUTE_THREAD] EXENAME=<program kept running>  CURDIR=<folder>  TERMINATE=<stop command>
//                    INTERVAL=3000 (read; no effect)
//   [EXECUTE_CTRL]   CTRLCODE<n>=<command started for control code n>
#include <cstdint>
#include <map>
#include <string>

namespace platform {
class Machine;
}

namespace scheduler {

inline constexpr const char* kSundrelSettingsFile = "sundrel.ini";

struct SundrelSettings {
  std::string exename;    // empty: nothing is kept running
  std::string curdir;     // never empty: the host's own folder when not set
  std::string terminate;  // empty: nothing is started on stop
  int interval = 3000;
  std::map<std::uint32_t, std::string> control_commands;  // only non-empty ones
};

// `own_folder` is the host's folder: the defaults run and stop the scheduler beside it.
SundrelSettings read_sundrel_settings(const std::string& path, const std::string& own_folder);

}  // namespace scheduler
