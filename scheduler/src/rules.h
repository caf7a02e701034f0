#pragma once
// The rules of the scheduler's rules file: a time pattern (the key) and a command line (the
// value). Parsing a pattern, the next due time of a rule, and the choice of the rule due next.
// Pure functions over local wall-clock ticks (calendar.h); reading the file is rules_file.h.
//
// Patterns: "D<year>/<month>/<day>_<hour>:<minute>" (date) and "W<weekday>_<hour>:<minute>"
// (weekly), the letter in either case. Wildcards ("*", one or more) stand for a prefix of year,
// month, day and hour: none is a once rule, year a yearly, year and month a monthly, up to the
// day a daily, up to the hour an hourly rule.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar.h"

namespace scheduler {

enum class RuleKind { Invalid, Once, Yearly, Monthly, Daily, Hourly, Weekly };

// Why a rule that parses never becomes due.
enum class NeverDue {
  No,            // it may become due
  BadField,      // a field is not a number of its range, or holds other characters
  NoWeekday,     // a weekly pattern with a wildcard, or weekday 14 to 24
};

struct TimePattern {
  RuleKind kind = RuleKind::Invalid;
  NeverDue never = NeverDue::No;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  int weekday = 0;  // weekly rules: 0 = Sunday .. 6 = Saturday (7..13 already folded)
};

// Field ranges of a pattern.
inline constexpr int kMinYear = 2002;
inline constexpr int kMaxYear = 65533;
inline constexpr int kMaxHour = 24;    // 24 parses, but is no time of day
inline constexpr int kMaxMinute = 60;  // 60 parses, but is no minute of an hour
inline constexpr int kMaxWeekday = 24;

TimePattern parse_time_pattern(std::string_view key);

// The key the system's writers produce for a rule: hourly "D*/*/*_*:%02d", daily
// "D*/*/*_%d:%02d", weekly "W%d_%d:%02d", monthly "D*/*/%d_%02d:%02d"; once and yearly rules as
// "D%d/%d/%d_%d:%02d" and "D*/%d/%d_%d:%02d". Empty for a pattern that is invalid or never due.
// parse_time_pattern(format_time_pattern(p)) gives p back.
std::string format_time_pattern(const TimePattern& pattern);
// The rule line as the writers put it into section RULES: the key, a TAB, "= " and the command.
std::string format_rule_line(const TimePattern& pattern, const std::string& command_line);

// The next due time of a rule at `now` (both local wall-clock ticks); nullopt when the rule does
// not take part: it is invalid, never due, has no valid calendar time, or is a once rule whose
// moment is not later than now.
std::optional<Ticks> next_due(const TimePattern& pattern, Ticks now);

struct NextRule {
  std::size_t index = 0;  // position of the rule among the keys given
  Ticks due = 0;
};

// The rule due next among `keys` (in file order) at `now`: the earliest next due time; on equal
// times the first in the file. nullopt when no rule takes part.
std::optional<NextRule> choose_next_rule(const std::vector<std::string>& keys, Ticks now);

}  // namespace scheduler
