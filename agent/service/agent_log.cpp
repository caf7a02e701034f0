// The agent log writer.
#include "agent_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"

namespace ravlin {
namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A path counts as absolute when it starts with "/" or "\\", or has a drive letter as in "C:"; any
// other path is taken from the folder.
bool is_absolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

}  // namespace

void AgentLog::Configure(bool on, const std::string& path, const std::string& folder) {
  std::lock_guard lock(path_mutex_);
  // A relative path such as ".\\agent.log" is joined to the folder. An empty folder leaves the
  // path as written.
  path_ = is_absolute(path) || folder.empty() ? path : platform::fs::join(folder, path);
  on_ = on;
}

std::string AgentLog::Path() const {
  std::lock_guard lock(path_mutex_);
  return path_;
}

std::string AgentLog::TimeStamp(platform::Clock& clock) {
  const platform::LocalTime t = clock.local_now();
  // Fields outside these ranges would index past the name tables. The empty stamp that results
  // makes Write start the line with "TIME ERROR" instead.
  if (t.weekday < 0 || t.weekday > 6 || t.month < 1 || t.month > 12) return "";
  char text[64];
  // The layout of asctime: "%.3s %.3s%3d %.2d:%.2d:%.2d %d".
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kWeekdays[t.weekday], kMonths[t.month - 1], t.day,
                t.hour, t.minute, t.second, t.year);
  // A four-digit year gives exactly 24 characters. The cut keeps that width when a wider year
  // would lengthen the text.
  return std::string(text).substr(0, 24);
}

std::string AgentLog::OneLine(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

void AgentLog::Write(std::string_view message, std::size_t limit) {
  if (!IsOn()) return;
  // The message is cut before escaping, so an escaped line can be longer than `limit`.
  if (message.size() > limit) message = message.substr(0, limit);
  const std::string stamp = TimeStamp(clock_);
  const std::string line =
      (stamp.empty() ? "TIME ERROR " + OneLine(message) : stamp + " " + OneLine(message)) + "\r\n";
  // A log that cannot be opened loses the line; the agent goes on.
  platform::fs::append_file(Path(), line);
}

void AgentLog::Writef(std::size_t limit, const char* format, ...) {
  if (!IsOn()) return;
  // vsnprintf writes at most `limit` characters plus the NUL, but it returns the full formatted
  // length. The clamp below accounts for that.
  std::vector<char> buffer(limit + 1);
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  // When formatting fails, the line is dropped without a trace.
  if (length < 0) return;
  const std::size_t used = static_cast<std::size_t>(length) < limit ? static_cast<std::size_t>(length) : limit;
  Write(std::string_view(buffer.data(), used), limit);
}

}  // namespace ravlin
