// Rule keys, descriptions and the duplicate test of schedule entries.
#include "schedule_entry.h"

#include <array>
#include <cstdio>

namespace zencfg {
namespace {

constexpr std::array<const char*, 7> kWeekdayShortNames = {"(Sun.)", "(Mon.)", "(Tue.)", "(Wed.)",
                                                           "(Thu.)", "(Fri.)", "(Sat.)"};
constexpr std::size_t kKeyBufferSize = 255;

std::string time_text(const ScheduleEntry& entry) {
  char text[32];
  // Hour and minute are zero-padded to two digits: 8:05 gives "(08:05)".
  std::snprintf(text, sizeof text, "(%02d:%02d)", entry.hour, entry.minute);
  return text;
}

}  // namespace

std::string rule_key(const ScheduleEntry& entry) {
  char key[kKeyBufferSize];
  switch (entry.kind) {
    case ScheduleKind::Monthly:
      std::snprintf(key, sizeof key, "D*/*/%d_%02d:%02d\t", entry.day, entry.hour, entry.minute);
      break;
    case ScheduleKind::Weekly:
      std::snprintf(key, sizeof key, "W%d_%d:%02d\t", entry.weekday, entry.hour, entry.minute);
      break;
    case ScheduleKind::Daily:
      std::snprintf(key, sizeof key, "D*/*/*_%d:%02d\t", entry.hour, entry.minute);
      break;
    case ScheduleKind::Hourly:
      std::snprintf(key, sizeof key, "D*/*/*_*:%02d\t", entry.minute);
      break;
  }
  return key;
}

std::string rule_value(const ScheduleEntry& entry) {
  // The value always starts with one space before the command.
  return std::string(" ") + (entry.notification ? kNotificationCommand : kReportCommand);
}

std::string describe(const ScheduleEntry& entry) {
  switch (entry.kind) {
    case ScheduleKind::Daily:
      return "Every Day " + time_text(entry);
    case ScheduleKind::Weekly: {
      // A weekday outside 0..6 leaves the day name empty instead of indexing past the table.
      const bool known = entry.weekday >= 0 && entry.weekday < static_cast<int>(kWeekdayShortNames.size());
      return std::string("Every Week ") + (known ? kWeekdayShortNames[static_cast<std::size_t>(entry.weekday)] : "") +
             " " + time_text(entry);
    }
    case ScheduleKind::Monthly:
      return "Every Month (On the " + std::to_string(entry.day) + ".) " + time_text(entry);
    case ScheduleKind::Hourly:
      // Hourly entries have no list line and fall through to the empty string.
      break;
  }
  return {};
}

bool is_duplicate(const ScheduleEntry& a, const ScheduleEntry& b) {
  // Kind, hour and minute must all match. The weekday is compared only for weekly entries and the
  // day only for monthly ones, so two daily 8:30 entries with different stored weekdays are
  // duplicates.
  if (a.kind != b.kind || a.hour != b.hour || a.minute != b.minute) return false;
  if (a.kind == ScheduleKind::Weekly) return a.weekday == b.weekday;
  if (a.kind == ScheduleKind::Monthly) return a.day == b.day;
  return true;
}

}  // namespace zencfg
