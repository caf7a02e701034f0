#pragma once
// RavlinSvc's frame: the command line (setting options, then the mode), installing, removing,
// stopping and starting the service "ZNTA_Agent" through the machine's service manager, the
// service mode with its status reports, and the debug mode that runs the agent in the console
// until an interrupt.
#include <cstdio>
#include <string>
#include <vector>

namespace ravlin {

inline constexpr const char* kServiceName = "ZNTA_Agent";
inline constexpr const char* kServiceDisplayName = "Velmora Zentari Agent";
inline constexpr const char* kServiceDescription =
    "Communicates with devices on remote networks and passes the device list information to the Velmora Web "
    "Meridane Agent Receiver software.";
inline constexpr const char* kUsageName = "ZNTAAGENT";
inline constexpr const char* kEventSource = "ZNTA_Agent";
inline constexpr const char* kTraceTag = "ZNSRV";
// A stop of "-remove" or "-pause" is watched at most this many seconds.
inline constexpr int kStopWatchSeconds = 30;

enum class FrameMode { Install, Remove, Pause, Resume, Debug, Service };

// The mode the first argument selects (the program name is not in `arguments`).
FrameMode ModeOf(const std::vector<std::string>& arguments);

// The whole program; `out` receives the console texts. Returns the exit code (always 0).
int RunRavlinSvc(const std::vector<std::string>& arguments, std::FILE* out);

}  // namespace ravlin
