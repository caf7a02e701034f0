// The notification state file (see state_file.h). Blocks of sixteen lines: the device line, then
// one line per error group; toner groups 3 and 4 and the drum group 5 carry four more pairs of
// time and flag when the printer reports those consumables.
#include "state_file.h"

#include <cstdlib>

#include "text_fields.h"

namespace dovrin {
namespace {

constexpr int kBlockLines = 1 + kGroupCount;
constexpr int kFirstTonerGroup = 3;
constexpr int kSecondTonerGroup = 4;
constexpr int kDrumGroup = 5;
constexpr std::size_t kShortGroupFields = 3;
constexpr std::size_t kLongGroupFields = 11;

std::int64_t time_field(const std::string& text) {
  // 64 bits: a 32-bit reading would turn times after 2038 into garbage.
  return std::strtoll(text.c_str(), nullptr, 10);
}

void apply_flag(const std::string& text, bool& flag) {
  const int value = decimal_int(text);
  if (value == 1) flag = true;
  else if (value == 0) flag = false;
}

void apply_group_line(const std::vector<std::string>& fields, NotifiedDevice& device) {
  const int g = decimal_int(fields[0]);
  if (g < 1 || g > kGroupCount) return;
  const std::size_t slot = static_cast<std::size_t>(g - 1);
  if (fields.size() == kShortGroupFields) {
    device.group_time[slot] = time_field(fields[1]);
    apply_flag(fields[2], device.group_flag[slot]);
  } else if (fields.size() == kLongGroupFields && g >= kFirstTonerGroup && g <= kDrumGroup) {
    for (std::size_t j = 0; j < kColourCount; ++j) {
      const std::int64_t time = time_field(fields[3 + 2 * j]);
      const bool flag = decimal_int(fields[4 + 2 * j]) == 1;
      if (g == kDrumGroup) {
        device.drum_time[j] = time;
        device.drum_flag[j] = flag;
      } else {
        device.toner_time[static_cast<std::size_t>(g - kFirstTonerGroup)][j] = time;
        device.toner_flag[static_cast<std::size_t>(g - kFirstTonerGroup)][j] = flag;
      }
    }
  }
}

}  // namespace

StateReadResult ParseStateFile(std::string_view text, std::vector<NotifiedDevice>& devices, double& version) {
  devices.clear();
  version = 0;
  std::vector<std::string> lines;
  for (std::string_view line : lines_of(text)) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
  }
  if (lines.empty() || !contains(lines[0], "<version>")) return StateReadResult::NotAStateFile;
  const auto head = split(lines[0], ',');
  version = head.size() > 1 ? std::strtod(head[1].c_str(), nullptr) : 0;
  if (!(version >= 1)) return StateReadResult::VersionError;
  for (std::size_t start = 1; start + kBlockLines <= lines.size(); start += kBlockLines) {
    NotifiedDevice device;
    // Until the data names the printer it is in no group: a printer that is switched off is
    // neither resolved nor reset, and gets no mail.
    device.group = kNoGroup;
    const auto id_fields = split(lines[start], ',');
    if (id_fields.size() == 1) {
      device.device_id = lines[start];
    } else {
      device.device_id = id_fields[0];
      for (std::size_t j = 0; j < kColourCount && j + 1 < id_fields.size(); ++j) {
        device.saved_replace_count[j] = decimal_int(id_fields[j + 1]);
      }
    }
    // Until the printer shows up in the data again its current counts are the saved ones, so a
    // run without it does not lose them when the file is written back.
    device.replace_count = device.saved_replace_count;
    for (int k = 1; k < kBlockLines; ++k) apply_group_line(split(lines[start + static_cast<std::size_t>(k)], ','), device);
    devices.push_back(std::move(device));
  }
  return StateReadResult::Ok;
}

std::string FormatStateFile(const std::vector<NotifiedDevice>& devices) {
  std::string out = "<version>," + std::to_string(kStateFileVersion) + "\r\n";
  for (const NotifiedDevice& device : devices) {
    out += device.device_id;
    for (int count : device.saved_replace_count) out += "," + std::to_string(count);
    out += "\r\n";
    for (int g = 1; g <= kGroupCount; ++g) {
      const std::size_t slot = static_cast<std::size_t>(g - 1);
      out += std::to_string(g) + "," + std::to_string(device.group_time[slot]) + "," +
             (device.group_flag[slot] ? "1" : "0");
      const bool toner_line = (g == kFirstTonerGroup || g == kSecondTonerGroup) && device.toner_valid;
      const bool drum_line = g == kDrumGroup && device.drum_valid;
      for (std::size_t j = 0; (toner_line || drum_line) && j < kColourCount; ++j) {
        const std::size_t t = static_cast<std::size_t>(g - kFirstTonerGroup);
        const std::int64_t time = drum_line ? device.drum_time[j] : device.toner_time[t][j];
        const bool flag = drum_line ? device.drum_flag[j] : device.toner_flag[t][j];
        out += "," + std::to_string(time) + "," + (flag ? "1" : "0");
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace dovrin
