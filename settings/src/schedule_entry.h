#pragma once
// One rule of the scheduler rules file as the schedule dialogs see it: a monthly, weekly, daily or
// hourly start of the monitor with the agent profile (a report rule) or with the notification
// profile. The entry also keeps the rule as it was read, so that rules the dialogs do not edit are
// written back exactly as they were found.
#include <string>

namespace zencfg {

enum class ScheduleKind { Monthly = 0, Weekly = 1, Daily = 2, Hourly = 3 };

inline constexpr const char* kReportCommand = "orvek.exe Ravlin";
inline constexpr const char* kNotificationCommand = "orvek.exe Notification";

struct ScheduleEntry {
  ScheduleKind kind = ScheduleKind::Daily;
  int day = 1;      // 1..31, monthly
  int weekday = 0;  // 0 Sunday .. 6 Saturday, weekly
  int hour = 0;
  int minute = 0;
  bool notification = false;
  std::string command;  // the first word of the command as read

  // The rule as it stood in the file (empty for a new entry), and whether it is one of the
  // four forms the writers produce, with all its numbers, and the report command exactly.
  std::string stored_key;
  std::string stored_value;
  bool well_formed_report = false;

  // Entries the schedule list edits: well-formed report rules that are not hourly. New entries
  // made in the editor are report entries.
  bool is_editable_report() const { return !notification && kind != ScheduleKind::Hourly && well_formed_report; }
};

// The time field the writers produce, with its trailing tab: "D*/*/15_08:30\t", "W1_8:30\t",
// "D*/*/*_8:30\t", "D*/*/*_*:40\t".
std::string rule_key(const ScheduleEntry& entry);
// One space and the command: " orvek.exe Ravlin" or " orvek.exe Notification".
std::string rule_value(const ScheduleEntry& entry);

// The line of the schedule list and the main dialog's summary; empty for hourly entries.
std::string describe(const ScheduleEntry& entry);

// Whether two entries name the same time of the same kind.
bool is_duplicate(const ScheduleEntry& a, const ScheduleEntry& b);

}  // namespace zencfg
