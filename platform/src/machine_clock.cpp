// The machine clock's setting: its text form, the file, and machine time from real time.
#include "platform/machine_clock.h"

#include <charconv>
#include <sstream>

#include "platform/fs.h"
#include "platform/machine.h"

namespace platform {

// From the set-at moment, machine time advances `rate` times as fast as real time. With start
// 1000, set-at 5000 and rate 3, real time 7000 gives 1000 + 2000×3 = 7000.
std::int64_t MachineClockSetting::machine_ms_at(std::int64_t real_unix_ms) const {
  return start_unix_ms + (real_unix_ms - set_at_unix_ms) * rate;
}

// Writes one line, such as "start 1000 set-at 5000 rate 3\n", which parse_machine_clock reads
// back.
std::string format_machine_clock(const MachineClockSetting& setting) {
  return "start " + std::to_string(setting.start_unix_ms) + " set-at " + std::to_string(setting.set_at_unix_ms) +
         " rate " + std::to_string(setting.rate) + "\n";
}

// Needs exactly six whitespace-separated words. A missing or seventh word, a wrong keyword, a
// number with trailing characters such as "3x", or a rate outside 1..kMaxMachineClockRate each
// yields nullopt.
std::optional<MachineClockSetting> parse_machine_clock(const std::string& text) {
  std::istringstream in(text);
  std::string words[6];
  for (std::string& word : words) {
    if (!(in >> word)) return std::nullopt;
  }
  std::string extra;
  if (in >> extra) return std::nullopt;
  if (words[0] != "start" || words[2] != "set-at" || words[4] != "rate") return std::nullopt;
  MachineClockSetting setting;
  auto number = [](const std::string& word, std::int64_t& out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
  };
  if (!number(words[1], setting.start_unix_ms) || !number(words[3], setting.set_at_unix_ms) ||
      !number(words[5], setting.rate))
    return std::nullopt;
  if (setting.rate < 1 || setting.rate > kMaxMachineClockRate) return std::nullopt;
  return setting;
}

std::string machine_clock_path(const Machine& machine) { return fs::join(machine.directory(), "clock"); }

// When read_file gives no text, the result is an empty optional, meaning no clock is set. A file
// that exists but does not parse is reported as Corrupt instead.
Result<std::optional<MachineClockSetting>> read_machine_clock(const Machine& machine) {
  const std::string path = machine_clock_path(machine);
  std::optional<std::string> text = fs::read_file(path);
  if (!text) return std::optional<MachineClockSetting>();
  std::optional<MachineClockSetting> setting = parse_machine_clock(*text);
  if (!setting) return Status::error(Status::Code::Corrupt, path + " is not a clock setting");
  return setting;
}

// The rate is checked before writing, so this function never stores a file that
// parse_machine_clock would reject for its rate.
Status write_machine_clock(const Machine& machine, const MachineClockSetting& setting) {
  if (setting.rate < 1 || setting.rate > kMaxMachineClockRate)
    return Status::error(Status::Code::InvalidArgument,
                         "the clock's rate must be a whole number from 1 to " + std::to_string(kMaxMachineClockRate));
  return fs::write_file_atomic(machine_clock_path(machine), format_machine_clock(setting));
}

// Once the file is removed, read_machine_clock reports that no setting exists.
Status reset_machine_clock(const Machine& machine) { return fs::remove_file(machine_clock_path(machine)); }

}  // namespace platform
