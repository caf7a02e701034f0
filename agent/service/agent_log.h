#pragma once
// The agent log: plain text, one line per event, "<asctime without its line end> <message>" and
// CR LF, appended with one write that opens and closes the file, so the receive loop and the
// discovery thread may both write without a lock. Never rotated or truncated.
//
// Text that arrives from the network ends up in some messages; control characters in a message
// are written as \r, \n or \xNN, so a message is always exactly one line of the log.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {
class Clock;
}

namespace ravlin {

// Log lines are cut to the buffer their writer formats them in.
inline constexpr std::size_t kLogLineChars = 1024;
inline constexpr std::size_t kSmtpLogLineChars = 1024;
inline constexpr std::size_t kReportLogLineChars = 1024;
inline constexpr std::size_t kNotificationLogLineChars = 2048;
inline constexpr std::size_t kParametersLogLineChars = 4096;

class AgentLog {
 public:
  explicit AgentLog(platform::Clock& clock) : clock_(clock) {}

  // Decided once when the receive loop starts; a relative path is taken from `folder`.
  void Configure(bool on, const std::string& path, const std::string& folder);
  bool IsOn() const { return on_.load(); }
  std::string Path() const;

  // Writes one line when the log is on; the message is cut to `limit` characters first.
  void Write(std::string_view message, std::size_t limit = kLogLineChars);
  void Writef(std::size_t limit, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // The 24-character time stamp of a line: "Sat Dec 12 16:31:56 2026".
  static std::string TimeStamp(platform::Clock& clock);
  // The message as it goes into the log: control characters escaped.
  static std::string OneLine(std::string_view message);

 private:
  platform::Clock& clock_;
  std::atomic<bool> on_{false};
  mutable std::mutex path_mutex_;  // guards path_ only; the writes themselves take no lock
  std::string path_;
};

}  // namespace ravlin
