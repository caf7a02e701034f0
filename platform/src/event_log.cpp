// The machine's event log as an append-only text file: one event per line, written with one
// append so that two reporters never interleave within a line.
#include "platform/event_log.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Any value outside the three listed enumerators, such as an integer cast to EventType, falls
// through the switch and is written as "UNKNOWN".
const char* type_name(EventType type) {
  switch (type) {
    case EventType::Error: return "ERROR";
    case EventType::Warning: return "WARNING";
    case EventType::Information: return "INFORMATION";
  }
  return "UNKNOWN";
}

// Makes any text safe to place inside one log line. Backslash is doubled so escapes stay
// unambiguous: "a\nb" becomes a, backslash, n, b, and byte 0x01 becomes "\x01".
std::string one_line(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Taken as unsigned so bytes 0x80 and above are not negative; they pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f) {
      // "\xNN" needs four characters plus the terminating NUL, so 8 bytes is enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string event_log_path(const Machine& machine) {
  return fs::join(fs::join(machine.directory(), kEventLogFolder), kApplicationEventLog);
}

Status report_event(const Machine& machine, Clock& clock, const std::string& source, EventType type,
                    std::uint16_t category, std::uint32_t event_id, const std::vector<std::string>& strings) {
  const std::string folder = fs::join(machine.directory(), kEventLogFolder);
  if (!fs::make_directories(folder)) {
    return Status::error(Status::Code::IoError, "cannot create the event log folder " + folder);
  }
  const LocalTime now = clock.local_now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  std::string line = std::string(stamp) + " " + type_name(type) + " " + one_line(source) + " " +
                     std::to_string(category) + " " + std::to_string(event_id);
  // The first string follows a space and the rest follow " | ", so {"a", "b"} adds " a | b".
  for (std::size_t i = 0; i < strings.size(); ++i) line += (i == 0 ? " " : " | ") + one_line(strings[i]);
  line += "\n";
  // The whole line goes in one append call, which keeps concurrent reporters from splitting it.
  if (!fs::append_file(event_log_path(machine), line)) {
    return Status::error(Status::Code::IoError, "cannot append to the event log " + event_log_path(machine));
  }
  return {};
}

std::vector<std::string> read_events(const Machine& machine) {
  std::vector<std::string> lines;
  const auto bytes = fs::read_file(event_log_path(machine));
  // A missing or unreadable log yields an empty list rather than an error.
  if (!bytes) return lines;
  std::size_t pos = 0;
  while (pos < bytes->size()) {
    std::size_t end = bytes->find('\n', pos);
    // A final line without '\n' is still returned, and a trailing '\n' adds no empty entry.
    if (end == std::string::npos) end = bytes->size();
    lines.push_back(bytes->substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

}  // namespace platform
