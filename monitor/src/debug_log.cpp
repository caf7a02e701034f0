#include "debug_log.h"

#include <cstdio>
#include <utility>

#include "platform/clock.h"
#include "platform/fs.h"

namespace orvek {

namespace {

// Texts longer than this are left out of the log altogether.
constexpr std::size_t kMaxLoggedTextChars = 8112;
// One formatted entry is cut to this many characters.
constexpr std::size_t kMaxEntryChars = 1023;
constexpr std::size_t kRuleWidth = 78;

// The text as far as a C string reaches: the bytes sent may carry a zero byte (the PCL wake-up job
// ends with one), and the log shows the text up to it.
std::string as_text(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string rule_line() { return "\r\n" + std::string(kRuleWidth, '=') + "\r\n"; }

}  // namespace

// Opens, appends and closes the log for one entry. A log that cannot be written loses the entry;
// the first loss of a log is said on stderr, as the log no longer shows the whole run.
void DebugLog::write_entry(std::string entry) {
  if (entry.size() > kMaxEntryChars) entry.resize(kMaxEntryChars);
  if (platform::fs::append_file(path_, entry) || entry_lost_) return;
  entry_lost_ = true;
  std::fprintf(stderr, "orvek: the debug log %s could not be written (disk full or I/O error); it misses entries\n",
               path_.c_str());
}

DebugLog::DebugLog(platform::Clock& clock) : clock_(clock) {}

void DebugLog::start(const std::string& path) {
  path_ = path;
  entry_lost_ = false;
  if (!path_.empty()) platform::fs::remove_file(path_);
  started_ms_ = clock_.monotonic_ms();
}

void DebugLog::append(const std::string& text) {
  if (!active()) return;
  std::string entry = as_text(text);
  if (entry.size() > kMaxLoggedTextChars) return;
  write_entry(std::move(entry));
}

void DebugLog::pass_header(const std::string& printer_name, const std::string& port_name,
                           const std::string& device_id) {
  if (!active()) return;
  auto named_line = [](const char* name, const std::string& value) {
    char label[16];
    std::snprintf(label, sizeof label, "%12s", name);
    return std::string(label) + "  " + as_text(value) + "\r\n";
  };
  append(rule_line());
  append(named_line("DRIVER", printer_name));
  append(named_line("PORT", port_name));
  append(device_id);
  append(rule_line());
}

namespace {

std::string elapsed_text(std::int64_t elapsed_ms) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<std::uint32_t>(elapsed_ms)));
  return text;
}

}  // namespace

void DebugLog::sent(const std::string& text) {
  if (!active()) return;
  const std::string body = as_text(text);
  if (body.size() > kMaxLoggedTextChars) return;
  write_entry("\r\n-------------------\r\nTRANSMIT (" +
                        elapsed_text(clock_.monotonic_ms() - started_ms_) + "):\r\n" + body + "\r\n");
}

void DebugLog::received(const std::string& text) {
  if (!active()) return;
  const std::string body = as_text(text);
  if (body.size() > kMaxLoggedTextChars) return;
  write_entry("\r\nRECEIVE  (" + elapsed_text(clock_.monotonic_ms() - started_ms_) + "):\r\n" + body + "\r\n");
  write_entry("\r\n");
}

}  // namespace orvek
