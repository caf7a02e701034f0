#pragma once
// What the mailer keeps of a device data file: one NotifiedDevice per printer for the
// notification run (with the notification state the engine adds), and ReportData, per printer an
// ordered list of named items, for the report run.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace dovrin {

inline constexpr int kGroupCount = 15;   // error groups 1 to 15
inline constexpr int kColourCount = 4;   // black, cyan, magenta, yellow; also four drum units
inline constexpr int kNoGroup = -1;

struct NotifiedDevice {
  // From the data file.
  std::string port_name;
  std::string model;
  std::string serial;
  std::string page_count;
  std::int64_t data_time = -1;
  std::string header_name;
  std::string printer_count_text;
  std::string date_text;
  std::string device_id;
  int status_code = 0;
  bool toner_valid = false;
  std::array<int, kColourCount> toner_state{};
  int toner_count = 0;
  std::array<int, kColourCount> replace_count{-1, -1, -1, -1};
  bool drum_valid = false;
  std::array<int, kColourCount> drum_state{};
  int drum_count = 0;
  int error_group = kNoGroup;

  // Notification state (the engine and the state file).
  int group = 0;
  std::string group_name;
  std::array<int, kColourCount> saved_replace_count{-1, -1, -1, -1};
  std::array<bool, kGroupCount> group_flag{};
  std::array<std::int64_t, kGroupCount> group_time{};
  // [0] group 3, [1] group 4; per colour.
  std::array<std::array<bool, kColourCount>, 2> toner_flag{};
  std::array<std::array<std::int64_t, kColourCount>, 2> toner_time{};
  std::array<bool, kColourCount> drum_flag{};
  std::array<std::int64_t, kColourCount> drum_time{};
};

struct ReportItem {
  std::string key;
  std::string value;
};

// Items in the order they were added; a key occurs once.
class ItemList {
 public:
  // Keeping add: an existing key keeps its value.
  void add_keeping(const std::string& key, std::string value);
  // Overwriting add: an existing key takes the new value in its old place.
  void add_overwriting(const std::string& key, std::string value);
  const ReportItem* find(const std::string& key) const;
  // Renames the item `from` to `to` (which must not exist yet).
  void rename(const std::string& from, const std::string& to);
  const std::vector<ReportItem>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<ReportItem> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

struct ReportData {
  ItemList pc_items;
  std::vector<ItemList> printers;
};

}  // namespace dovrin
