// The schedule the settings program writes is the schedule the scheduler reads: every kind of
// entry the editor makes goes through the rules file and comes back from the scheduler's own
// parser with the same kind, day, weekday, time and command; the rules the editor keeps stay
// rules of the scheduler.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/ini.h"
#include "rules.h"
#include "rules_file.h"
#include "schedule_ini.h"

namespace {

using zencfg::ScheduleEntry;
using zencfg::ScheduleKind;

ScheduleEntry report(ScheduleKind kind, int hour, int minute, int weekday = 0, int day = 1) {
  ScheduleEntry e;
  e.kind = kind;
  e.hour = hour;
  e.minute = minute;
  e.weekday = weekday;
  e.day = day;
  e.well_formed_report = true;
  return e;
}

struct Expected {
  scheduler::RuleKind kind;
  int day, weekday, hour, minute;
  const char* command;
};

TEST(ScheduleRoundTrip, SchedulerReadsWhatTheEditorWrote) {
  platform::fs::TempDirectory dir("zencfg-round-trip");
  const std::string path = platform::fs::join(dir.path(), "kalvi.ini");
  ASSERT_TRUE(platform::ini::write_string(path, "VERSION", "Ver", "1"));
  ASSERT_TRUE(platform::ini::write_string(path, "RULES", "D*/*/*_*:40\t", " orvek.exe Notification"));

  zencfg::CScheduleIni rules(path);
  rules.Save({report(ScheduleKind::Daily, 8, 30), report(ScheduleKind::Weekly, 8, 30, 1),
              report(ScheduleKind::Monthly, 7, 0, 0, 15), report(ScheduleKind::Weekly, 23, 45, 6),
              report(ScheduleKind::Monthly, 0, 15, 0, 31)});

  const Expected expected[] = {
      {scheduler::RuleKind::Hourly, 0, 0, 0, 40, "orvek.exe Notification"},
      {scheduler::RuleKind::Daily, 0, 0, 8, 30, "orvek.exe Ravlin"},
      {scheduler::RuleKind::Weekly, 0, 1, 8, 30, "orvek.exe Ravlin"},
      {scheduler::RuleKind::Monthly, 15, 0, 7, 0, "orvek.exe Ravlin"},
      {scheduler::RuleKind::Weekly, 0, 6, 23, 45, "orvek.exe Ravlin"},
      {scheduler::RuleKind::Monthly, 31, 0, 0, 15, "orvek.exe Ravlin"},
  };
  EXPECT_TRUE(scheduler::has_version(path));
  const std::vector<std::string> keys = scheduler::read_rule_keys(path);
  ASSERT_EQ(keys.size(), std::size(expected));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    const scheduler::TimePattern pattern = scheduler::parse_time_pattern(keys[i]);
    EXPECT_EQ(pattern.kind, expected[i].kind);
    EXPECT_EQ(pattern.never, scheduler::NeverDue::No);
    if (pattern.kind == scheduler::RuleKind::Monthly) {
      EXPECT_EQ(pattern.day, expected[i].day);
    }
    if (pattern.kind == scheduler::RuleKind::Weekly) {
      EXPECT_EQ(pattern.weekday, expected[i].weekday);
    }
    if (pattern.kind != scheduler::RuleKind::Hourly) {
      EXPECT_EQ(pattern.hour, expected[i].hour);
    }
    EXPECT_EQ(pattern.minute, expected[i].minute);
    EXPECT_EQ(scheduler::read_rule_command(path, keys[i]), expected[i].command);
  }

  // And the settings program reads the scheduler's file back as the same schedule.
  zencfg::CScheduleIni reread(path);
  ASSERT_EQ(reread.Count(), 6);
  EXPECT_TRUE(reread.entries()[0].notification);
  EXPECT_EQ(reread.entries()[0].kind, ScheduleKind::Hourly);
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(reread.entries()[static_cast<std::size_t>(i)].is_editable_report());
  EXPECT_EQ(zencfg::describe(reread.entries()[4]), "Every Week (Sat.) (23:45)");
}

// A rule the settings program cannot edit still runs after a save, as the scheduler sees it.
TEST(ScheduleRoundTrip, KeptRulesStayDueForTheScheduler) {
  platform::fs::TempDirectory dir("zencfg-round-trip");
  const std::string path = platform::fs::join(dir.path(), "kalvi.ini");
  ASSERT_TRUE(platform::ini::write_string(path, "RULES", "D*/*/*_06:00", " backup.exe /all"));
  ASSERT_TRUE(platform::ini::write_string(path, "RULES", "D*/*/*_*:10", " orvek.exe Ravlin"));
  zencfg::CScheduleIni rules(path);
  rules.Save({});
  const std::vector<std::string> keys = scheduler::read_rule_keys(path);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(scheduler::parse_time_pattern(keys[0]).kind, scheduler::RuleKind::Daily);
  EXPECT_EQ(scheduler::read_rule_command(path, keys[0]), "backup.exe /all");
  EXPECT_EQ(scheduler::parse_time_pattern(keys[1]).kind, scheduler::RuleKind::Hourly);
}

}  // namespace
