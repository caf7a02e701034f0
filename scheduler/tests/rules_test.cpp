// Time patterns, next due times and the choice of the next rule, as one table of cases at fixed
// local times.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "calendar.h"
#include "rules.h"

namespace {

using scheduler::RuleKind;
using scheduler::Ticks;

// Dereferences the result unchecked, so every date in these tables must be one ticks_of accepts.
Ticks at(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0) {
  return *scheduler::ticks_of(year, month, day, hour, minute, second, ms);
}

// 2026-03-02 is a Monday.
struct DueCase {
  const char* name;
  const char* key;
  Ticks now;
  std::optional<Ticks> due;
};

// Each key is parsed and searched from its now. A failure names the case and its key.
TEST(Rules, NextDueTimes) {
  // Cases pinned here: the search is strictly after now, so a rule due exactly at now moves to its
  // next occurrence. Weekday numbers up to 13 are accepted, with 7 and 0 both Sunday, but 14 and a
  // wildcard are not. A 31st rule searched after its time on 31 May finds nothing, because June
  // has no 31st. A once rule is due only before its time, and years beyond 30827 are rejected.
  const DueCase cases[] = {
      {"hourly after the minute", "D*/*/*_*:40", at(2026, 3, 2, 10, 41), at(2026, 3, 2, 11, 40)},
      {"hourly before the minute", "D*/*/*_*:40", at(2026, 3, 2, 10, 39), at(2026, 3, 2, 10, 40)},
      {"hourly exactly at the minute", "D*/*/*_*:40", at(2026, 3, 2, 10, 40), at(2026, 3, 2, 11, 40)},
      {"hourly over midnight", "d*/*/*_*:05", at(2026, 12, 31, 23, 30), at(2027, 1, 1, 0, 5)},
      {"hourly minute 60 is no time", "D*/*/*_*:60", at(2026, 3, 2, 10, 0), std::nullopt},
      {"daily later today", "D*/*/*_9:30", at(2026, 3, 2, 8, 0), at(2026, 3, 2, 9, 30)},
      {"daily tomorrow", "D*/*/*_9:30", at(2026, 3, 2, 9, 30), at(2026, 3, 3, 9, 30)},
      {"daily without leading zero", "D*/*/*_8:5", at(2026, 3, 2, 8, 0), at(2026, 3, 2, 8, 5)},
      {"daily hour 24 is no time", "D*/*/*_24:00", at(2026, 3, 2, 8, 0), std::nullopt},
      {"daily blank in the hour", "D*/*/*_ 8:05", at(2026, 3, 2, 8, 0), std::nullopt},
      {"daily empty fields are 0", "D*/*/*_:", at(2026, 3, 2, 8, 0), at(2026, 3, 3, 0, 0)},
      {"weekly now exactly: next week", "W1_9:30", at(2026, 3, 2, 9, 30), at(2026, 3, 9, 9, 30)},
      {"weekly later today", "W1_9:30", at(2026, 3, 2, 9, 29), at(2026, 3, 2, 9, 30)},
      {"weekly later this week", "w5_18:00", at(2026, 3, 2, 9, 0), at(2026, 3, 6, 18, 0)},
      {"weekly day already passed", "W0_9:00", at(2026, 3, 2, 9, 0), at(2026, 3, 8, 9, 0)},
      {"weekly 7 is Sunday again", "W7_9:00", at(2026, 3, 2, 9, 0), at(2026, 3, 8, 9, 0)},
      {"weekly 13 is Saturday", "W13_9:00", at(2026, 3, 2, 9, 0), at(2026, 3, 7, 9, 0)},
      {"weekly 14 names no day", "W14_9:00", at(2026, 3, 2, 9, 0), std::nullopt},
      {"weekly wildcard names no day", "W*_9:00", at(2026, 3, 2, 9, 0), std::nullopt},
      {"monthly this month", "D*/*/15_9:30", at(2026, 3, 2, 9, 0), at(2026, 3, 15, 9, 30)},
      {"monthly next month", "D*/*/1_9:30", at(2026, 3, 2, 9, 0), at(2026, 4, 1, 9, 30)},
      {"monthly December wraps", "D*/*/1_00:00", at(2026, 12, 2, 9, 0), at(2027, 1, 1, 0, 0)},
      {"the 31st skips April", "D*/*/31_8:00", at(2026, 4, 30, 9, 0), at(2026, 5, 31, 8, 0)},
      {"the 31st on 31 May after its time", "D*/*/31_8:00", at(2026, 5, 31, 9, 0), std::nullopt},
      {"the 31st, no 31st next month either", "D*/*/31_8:00", at(2026, 1, 31, 9, 0), std::nullopt},
      {"yearly this year", "D*/12/24_18:00", at(2026, 3, 2, 9, 0), at(2026, 12, 24, 18, 0)},
      {"yearly next year", "D**/12/24_18:00", at(2026, 12, 25, 9, 0), at(2027, 12, 24, 18, 0)},
      {"yearly 29 February in a common year", "D*/2/29_8:00", at(2026, 1, 2, 9, 0), std::nullopt},
      {"yearly 29 February in a leap year", "D*/2/29_8:00", at(2028, 1, 2, 9, 0), at(2028, 2, 29, 8, 0)},
      {"once ahead", "D2026/3/2_10:00", at(2026, 3, 2, 9, 0), at(2026, 3, 2, 10, 0)},
      {"once passed takes no part", "D2026/3/2_10:00", at(2026, 3, 2, 10, 0, 0, 1), std::nullopt},
      {"once year below range", "D2001/3/2_10:00", at(2000, 3, 2, 9, 0), std::nullopt},
      {"once 29 February of a common year", "D2027/2/29_10:00", at(2026, 3, 2, 9, 0), std::nullopt},
      {"once 31 June", "D2026/6/31_10:00", at(2026, 3, 2, 9, 0), std::nullopt},
      {"once beyond the countable years", "D65533/12/31_23:59", at(2026, 3, 2, 9, 0), std::nullopt},
      {"once in the last countable year", "D30827/12/31_23:59", at(2026, 3, 2, 9, 0), at(30827, 12, 31, 23, 59)},
  };
  for (const DueCase& c : cases) {
    std::optional<Ticks> due = scheduler::next_due(scheduler::parse_time_pattern(c.key), c.now);
    EXPECT_EQ(due, c.due) << c.name << " (" << c.key << ")";
  }
}

// A pattern is valid only with wildcards in the places the table shows. A fixed month over a
// wildcard day, a fixed year with wildcard month and day, and a wildcard minute under a fixed hour
// are each Invalid. A blank before the hour still parses as Daily, although the due table finds it
// no time.
TEST(Rules, KindsAndInvalidPlacements) {
  struct KindCase {
    const char* key;
    RuleKind kind;
  } cases[] = {
      {"D*/*/*_*:40", RuleKind::Hourly},       {"D*/*/*_9:30", RuleKind::Daily},
      {"D*/*/15_9:30", RuleKind::Monthly},     {"D*/12/24_9:30", RuleKind::Yearly},
      {"D2026/12/24_9:30", RuleKind::Once},    {"W1_9:30", RuleKind::Weekly},
      {"D*/12/*_8:00", RuleKind::Invalid},     {"D2026/*/*_8:00", RuleKind::Invalid},
      {"D*/*/*_8:*", RuleKind::Invalid},       {"X*/*/*_8:00", RuleKind::Invalid},
      {"Start", RuleKind::Invalid},            {"", RuleKind::Invalid},
      {"W1_9:3x", RuleKind::Invalid},          {"W1_25:00", RuleKind::Invalid},
      {"W1", RuleKind::Invalid},               {"W99999999999999999999_1:00", RuleKind::Invalid},
      {"D*/*/*_ 8:05", RuleKind::Daily},
  };
  // Only the kind is checked here; due times are covered by the table above.
  for (const KindCase& c : cases) EXPECT_EQ(scheduler::parse_time_pattern(c.key).kind, c.kind) << c.key;
}

// At 10:05 both "*:40" and "10:40" fall at 10:40, and the one earlier in the list (index 1) wins.
// "10:30x" is invalid and "W1_10:41" comes later.
TEST(Rules, TheEarliestRuleWinsAndTiesGoToTheFirstInTheFile) {
  const Ticks now = at(2026, 3, 2, 10, 5);
  const std::vector<std::string> keys = {"Start", "D*/*/*_*:40", "D*/*/*_10:40", "D*/*/*_10:30x", "W1_10:41"};
  std::optional<scheduler::NextRule> next = scheduler::choose_next_rule(keys, now);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->index, 1u);
  EXPECT_EQ(next->due, at(2026, 3, 2, 10, 40));

  const std::vector<std::string> reversed = {"D*/*/*_10:40", "D*/*/*_*:40"};
  EXPECT_EQ(scheduler::choose_next_rule(reversed, now)->index, 0u);
  // At 10:05 minute 20 comes before minute 50, so index 1 wins although it is listed second.
  EXPECT_EQ(scheduler::choose_next_rule({"D*/*/*_*:50", "D*/*/*_*:20"}, now)->index, 1u);
  // A list with no valid rule, or no keys at all, gives no choice.
  EXPECT_FALSE(scheduler::choose_next_rule({"Start", "X1", "W20_1:00"}, now));
  EXPECT_FALSE(scheduler::choose_next_rule({}, now));
}

TEST(Rules, HostileKeysNeverCrashAndNeverRun) {
  std::string garbage;
  // The 4096 bytes are built from i alone, so the keys are the same on every run.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
  // Keys here include huge digit runs, thousands of wildcards, a leading NUL, and a date with no
  // time or an unfinished one. None of them may yield a rule.
  const std::vector<std::string> keys = {"D" + std::string(100000, '9') + "/1/1_1:1", "D" + std::string(5000, '*'),
                                         "W" + std::string(3000, '1') + "_1:1", "D" + garbage, "W" + garbage,
                                         std::string(1, '\0') + "D*/*/*_*:1", "D*/*/*", "D*/*/*_*"};
  EXPECT_FALSE(scheduler::choose_next_rule(keys, at(2026, 3, 2, 10, 5)));
}

TEST(Rules, WritersFormsRoundTrip) {
  // Each key is written back exactly as given, and parsing the written form again gives the same
  // kind.
  for (const char* key : {"D*/*/*_*:05", "D*/*/*_9:30", "W1_9:30", "D*/*/15_09:30", "D*/12/24_18:00", "D2026/3/2_10:00"}) {
    const scheduler::TimePattern pattern = scheduler::parse_time_pattern(key);
    EXPECT_EQ(scheduler::format_time_pattern(pattern), key);
    const scheduler::TimePattern again = scheduler::parse_time_pattern(scheduler::format_time_pattern(pattern));
    EXPECT_EQ(again.kind, pattern.kind) << key;
  }
  // A rule line is the pattern, a tab, "= " and then the command line.
  EXPECT_EQ(scheduler::format_rule_line(scheduler::parse_time_pattern("D*/*/*_*:40"), "orvek.exe Notification"),
            "D*/*/*_*:40\t= orvek.exe Notification");
  // Patterns that are never due are written as an empty string, including the blank-hour key that
  // parses as Daily.
  for (const char* never : {"X1", "W20_1:00", "D*/*/*_ 8:05"}) {
    EXPECT_EQ(scheduler::format_time_pattern(scheduler::parse_time_pattern(never)), "") << never;
  }
}

}  // namespace
