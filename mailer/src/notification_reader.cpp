// The notification reader (see notification_reader.h). The header pass finds the printer count
// and the data time; the record pass cuts the file at its "<Printer>" markers and applies the
// first matching rule to each line.
#include "notification_reader.h"

#include "date_text.h"
#include "packed_block.h"
#include "platform/fs.h"
#include "text_fields.h"

namespace dovrin {
namespace {

constexpr const char* kPrinterMarker = "<Printer>";

// The decimal value after the first '=', or of the whole value when it has none.
int value_after_equals(const std::string& value) {
  const auto equals = value.find('=');
  return decimal_int(equals == std::string::npos ? value : value.substr(equals + 1));
}

std::string joined(const std::vector<std::string>& fields, std::size_t first, std::size_t end) {
  std::string out;
  for (std::size_t i = first; i < end && i < fields.size(); ++i) out += fields[i];
  return out;
}

int colour_of_replace_count(const std::string& name) {
  if (name == "BK_TONER_INK_REPLACE_COUNT") return 0;
  if (name == "C_TONER_INK_REPLACE_COUNT") return 1;
  if (name == "M_TONER_INK_REPLACE_COUNT") return 2;
  if (name == "Y_TONER_INK_REPLACE_COUNT") return 3;
  return -1;
}

void apply_line(const std::vector<std::string>& fields, NotifiedDevice& device) {
  const std::string& name = fields[0];
  const std::string& value = fields[1];
  if (name == "DEVICE_TYPE") {
    if (device.model.empty()) device.model = value;
  } else if (name == "PORTNAME") {
    device.port_name = value;
  } else if (name == "SERIAL_NUMBER") {
    device.serial = value;
  } else if (name == "STATUS") {
    device.status_code = value_after_equals(value);
  } else if (name == "NOTIFICATIONGROUPID") {
    device.error_group = value_after_equals(value);
  } else if (name == "TOTAL_PAGE_COUNT") {
    device.page_count = value;
  } else if (name == "VMMAINTENANCEINFO") {
    DecodeMaintenance(value, device);
  } else if (const int colour = colour_of_replace_count(name); colour >= 0) {
    device.replace_count[static_cast<std::size_t>(colour)] = decimal_int(value);
  } else if (contains(name, "SERIAL")) {
    device.serial = value;
  } else if (contains(name, "MODEL")) {
    device.model = std::string(kMakerWord) + " " + value;
  } else if (name == "CODE") {
    device.status_code = decimal_int(value);
  } else if (name == "GROUPID") {
    device.error_group = decimal_int(value);
  } else if (name == "VMINFOMAINTENANCE") {
    DecodeMaintenance(joined(fields, 1, fields.size()), device);
  } else if (name == "VMINFOCOUNTER") {
    for (const PackedEntry& entry : ParsePackedBlock(joined(fields, 1, fields.size()), true)) {
      if (entry.id == "00") device.page_count = entry.value_text;
    }
  } else if (name == "VMINFOREPLACECOUNT") {
    for (const PackedEntry& entry : ParsePackedBlock(joined(fields, 1, fields.size() - 1), false)) {
      static const char* const kIds[kColourCount] = {"A0", "A1", "A2", "A3"};
      for (int colour = 0; colour < kColourCount; ++colour) {
        if (entry.id == kIds[colour]) device.replace_count[static_cast<std::size_t>(colour)] = static_cast<int>(entry.value);
      }
    }
  }
}

bool is_marker(const std::vector<std::string>& fields) { return fields.size() >= 2 && fields[0] == kPrinterMarker; }

}  // namespace

void DecodeMaintenance(std::string_view block, NotifiedDevice& device) {
  std::array<int, kColourCount> toner = device.toner_state;
  std::array<int, kColourCount> drum = device.drum_state;
  int toner_taken = 0;
  int drum_taken = 0;
  const auto entries = ParsePackedBlock(block, true);
  for (const PackedEntry& entry : entries) {
    int slot = -1;
    if (entry.id == "31") slot = 0;
    else if (entry.id == "32") slot = 1;
    else if (entry.id == "33") slot = 2;
    else if (entry.id == "34") slot = 3;
    if (slot >= 0 && toner[static_cast<std::size_t>(slot)] == 0) {
      toner[static_cast<std::size_t>(slot)] = static_cast<int>(entry.value);
      ++toner_taken;
    }
  }
  for (const PackedEntry& entry : entries) {
    int slot = -1;
    if (entry.id == "63" || entry.id == "7F") slot = 0;
    else if (entry.id == "76") slot = 1;
    else if (entry.id == "77") slot = 2;
    else if (entry.id == "78") slot = 3;
    if (slot >= 0 && drum[static_cast<std::size_t>(slot)] == 0) {
      drum[static_cast<std::size_t>(slot)] = static_cast<int>(entry.value);
      ++drum_taken;
    }
  }
  if (toner_taken > 0) {
    device.toner_state = toner;
    device.toner_count = toner_taken;
    device.toner_valid = toner_taken == 1 || toner_taken == 4;
  }
  if (drum_taken > 0) {
    device.drum_state = drum;
    device.drum_count = drum_taken;
    device.drum_valid = drum_taken == 1 || drum_taken == 4;
  }
}

bool ReadNotificationData(std::string_view text, std::vector<NotifiedDevice>& devices) {
  devices.clear();
  std::vector<std::vector<std::string>> lines;
  for (std::string_view line : lines_of(text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(split(without_quotes(line), ','));
  }

  std::string header_name, count_text, date_text;
  int count = 0;
  std::int64_t data_time = kInvalidTime;
  for (const auto& fields : lines) {
    if (fields.size() < 2) continue;
    if (fields[0] == "NAME") {
      header_name = fields[1];
    } else if (fields[0] == "NUMBER_OF_PRINTER") {
      count_text = fields[1];
      count = decimal_int(fields[1]);
    } else if (fields[0] == "DATE") {
      date_text = fields[1];
      data_time = parse_date_text(fields[1]);
      break;
    }
  }
  if (count <= 0) return false;

  std::size_t next = 0;
  for (int record = 0; record < count && next <= lines.size(); ++record) {
    NotifiedDevice device;
    int markers = 0;
    for (; next < lines.size(); ++next) {
      const auto& fields = lines[next];
      if (is_marker(fields) && ++markers == 2) break;  // this marker starts the next record
      if (fields.size() < 2 || fields[1].empty()) continue;
      apply_line(fields, device);
    }
    if (next == lines.size()) ++next;  // the end of the file ended this record
    if (device.model.empty() || device.serial.empty()) continue;
    device.device_id = device.model + device.serial;
    device.header_name = header_name;
    device.printer_count_text = count_text;
    device.date_text = date_text;
    device.data_time = data_time;
    devices.push_back(std::move(device));
  }
  return true;
}

bool ReadNotificationFile(const std::string& path, std::vector<NotifiedDevice>& devices) {
  auto bytes = platform::fs::read_file(path);
  if (!bytes) {
    devices.clear();
    return false;
  }
  return ReadNotificationData(platform::fs::text_from_disk(*bytes), devices);
}

}  // namespace dovrin
