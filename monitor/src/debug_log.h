#pragma once
// The monitor's debug log: a text file named by the script's "*DEBUGLOG" line that records, per
// printer, what was sent and received, stamped with the milliseconds since the log was started.
// Every entry opens, appends and closes the file. Nothing happens while no path is set.
#include <cstdint>
#include <string>

namespace platform {
class Clock;
}

namespace orvek {

class DebugLog {
 public:
  explicit DebugLog(platform::Clock& clock);

  // Sets the log path, deletes an existing file of that name and restarts the log clock.
  void start(const std::string& path);
  bool active() const { return !path_.empty(); }
  // True once an entry could not be written since the log was started.
  bool entry_lost() const { return entry_lost_; }
  const std::string& path() const { return path_; }

  void append(const std::string& text);
  void pass_header(const std::string& printer_name, const std::string& port_name, const std::string& device_id);
  void sent(const std::string& text);
  void received(const std::string& text);

 private:
  void write_entry(std::string entry);

  platform::Clock& clock_;
  std::string path_;
  bool entry_lost_ = false;
  std::int64_t started_ms_ = 0;
};

}  // namespace orvek
