#pragma once
// Where the maker's status-monitor program lives: its folder is registered under the application
// paths of "Vmstatus.exe" (or, on systems that have only the window part, "Vmstatwnd.exe").
#include <string>

namespace platform {
class Registry;
}

namespace launcher {

inline constexpr const char* kStatusMonitorKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vmstatus.exe";
inline constexpr const char* kStatusWindowKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vmstatwnd.exe";
inline constexpr const char* kStatusMonitorProgram = "\\vmstswnd.exe";
// The folder is read into a buffer of this many bytes (its terminating NUL included).
inline constexpr std::size_t kStatusMonitorFolderBytes = 244;

// The status-monitor program to start: the registered folder followed by "\vmstswnd.exe", or the
// empty text when neither key nor its "Path" value can be read. The first key that exists decides,
// even when it has no "Path" value.
std::string status_monitor_program(platform::Registry& registry);

}  // namespace launcher
