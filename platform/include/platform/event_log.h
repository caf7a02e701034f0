#pragma once
// The event log of the emulated machine: services report errors there when no console is there
// to print them. Each event is one line appended to <machine>/eventlog/Application.log:
//
//   <local time YYYY-MM-DD HH:MM:SS> <TYPE> <source> <category> <event id> <string 1> | <string 2> ...
//
// Control characters in the strings are written as \r, \n, \t or \xNN, so an event is always one
// line whatever text it carries.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

class Clock;
class Machine;

enum class EventType : std::uint16_t { Error = 1, Warning = 2, Information = 4 };

inline constexpr const char* kEventLogFolder = "eventlog";
inline constexpr const char* kApplicationEventLog = "Application.log";

// The file that holds the machine's application events.
ZENTARI_PLATFORM_API std::string event_log_path(const Machine& machine);
// Appends one event; the failure says which file could not be written.
ZENTARI_PLATFORM_API Status report_event(const Machine& machine, Clock& clock, const std::string& source,
                                         EventType type, std::uint16_t category, std::uint32_t event_id,
                                         const std::vector<std::string>& strings);
// The event lines of the machine, oldest first.
ZENTARI_PLATFORM_API std::vector<std::string> read_events(const Machine& machine);

}  // namespace platform
