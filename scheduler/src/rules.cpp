// Time patterns of the rules file and their next due times.
#include "rules.h"

#include <cstdio>

namespace scheduler {
namespace {

enum class FieldState { Number, Wildcard, Bad };

struct Field {
  FieldState state = FieldState::Bad;
  int value = 0;
};

// Reads one field from `text` at `pos` up to `separator` ('\0': the end of the key) and moves
// `pos` past the separator. Digits only make a number (none: 0); one or more '*' directly
// followed by the separator make a wildcard; anything else, or a missing separator, is bad.
// Numbers beyond `max` are bad without being read further, so no length can overflow.
Field read_field(std::string_view text, std::size_t& pos, char separator, int max) {
  const std::size_t end = separator == '\0' ? text.size() : text.find(separator, pos);
  Field field;
  if (end == std::string_view::npos) {
    pos = text.size();
    return field;  // bad: the separator is missing
  }
  std::string_view body = text.substr(pos, end - pos);
  pos = end == text.size() ? end : end + 1;
  if (!body.empty() && body.find_first_not_of('*') == std::string_view::npos) {
    field.state = FieldState::Wildcard;
    return field;
  }
  long value = 0;
  for (char c : body) {
    if (c < '0' || c > '9') return field;
    value = value * 10 + (c - '0');
    if (value > max) return field;
  }
  field.state = FieldState::Number;
  field.value = static_cast<int>(value);
  return field;
}

bool in_range(const Field& field, int low) { return field.state == FieldState::Number && field.value >= low; }

TimePattern parse_date_pattern(std::string_view text) {
  std::size_t pos = 1;
  Field year = read_field(text, pos, '/', kMaxYear);
  Field month = read_field(text, pos, '/', 12);
  Field day = read_field(text, pos, '_', 31);
  Field hour = read_field(text, pos, ':', kMaxHour);
  Field minute = read_field(text, pos, '\0', kMaxMinute);

  TimePattern pattern;
  // The wildcards must form a prefix of year, month, day, hour; the minute never is one.
  const Field* fields[] = {&year, &month, &day, &hour};
  int wildcards = 0;
  while (wildcards < 4 && fields[wildcards]->state == FieldState::Wildcard) ++wildcards;
  for (int i = wildcards; i < 4; ++i) {
    if (fields[i]->state == FieldState::Wildcard) return pattern;  // invalid
  }
  if (minute.state == FieldState::Wildcard) return pattern;
  static constexpr RuleKind kKinds[] = {RuleKind::Once, RuleKind::Yearly, RuleKind::Monthly, RuleKind::Daily,
                                        RuleKind::Hourly};
  pattern.kind = kKinds[wildcards];

  const bool fixed_ok = (wildcards > 0 || in_range(year, kMinYear)) && (wildcards > 1 || in_range(month, 1)) &&
                        (wildcards > 2 || in_range(day, 1)) && (wildcards > 3 || in_range(hour, 0)) &&
                        in_range(minute, 0);
  if (!fixed_ok) {
    pattern.never = NeverDue::BadField;
    return pattern;
  }
  pattern.year = year.value;
  pattern.month = month.value;
  pattern.day = day.value;
  pattern.hour = hour.value;
  pattern.minute = minute.value;
  return pattern;
}

TimePattern parse_weekly_pattern(std::string_view text) {
  std::size_t pos = 1;
  Field weekday = read_field(text, pos, '_', kMaxWeekday);
  Field hour = read_field(text, pos, ':', kMaxHour);
  Field minute = read_field(text, pos, '\0', kMaxMinute);
  TimePattern pattern;
  const Field* fields[] = {&weekday, &hour, &minute};
  bool wildcard = false;
  for (const Field* field : fields) {
    if (field->state == FieldState::Bad) return pattern;  // a bad field makes a weekly rule invalid
    wildcard = wildcard || field->state == FieldState::Wildcard;
  }
  pattern.kind = RuleKind::Weekly;
  // A wildcard or a weekday from 14 on names no day of the week: such a rule never runs.
  if (wildcard || weekday.value >= 14) {
    pattern.never = NeverDue::NoWeekday;
    return pattern;
  }
  pattern.weekday = weekday.value % 7;  // 7..13 are the week once more
  pattern.hour = hour.value;
  pattern.minute = minute.value;
  return pattern;
}

// Today at the given hour and minute (local ticks), when that is a valid time.
std::optional<Ticks> today_at(const platform::LocalTime& today, int hour, int minute) {
  return ticks_of(today.year, today.month, today.day, hour, minute);
}

}  // namespace

TimePattern parse_time_pattern(std::string_view key) {
  if (key.empty()) return {};
  switch (key[0]) {
    case 'D':
    case 'd': return parse_date_pattern(key);
    case 'W':
    case 'w': return parse_weekly_pattern(key);
    default: return {};
  }
}

std::string format_time_pattern(const TimePattern& p) {
  if (p.kind == RuleKind::Invalid || p.never != NeverDue::No) return {};
  char key[64];
  switch (p.kind) {
    case RuleKind::Hourly: std::snprintf(key, sizeof key, "D*/*/*_*:%02d", p.minute); break;
    case RuleKind::Daily: std::snprintf(key, sizeof key, "D*/*/*_%d:%02d", p.hour, p.minute); break;
    case RuleKind::Weekly: std::snprintf(key, sizeof key, "W%d_%d:%02d", p.weekday, p.hour, p.minute); break;
    case RuleKind::Monthly: std::snprintf(key, sizeof key, "D*/*/%d_%02d:%02d", p.day, p.hour, p.minute); break;
    case RuleKind::Yearly: std::snprintf(key, sizeof key, "D*/%d/%d_%d:%02d", p.month, p.day, p.hour, p.minute); break;
    case RuleKind::Once:
      std::snprintf(key, sizeof key, "D%d/%d/%d_%d:%02d", p.year, p.month, p.day, p.hour, p.minute);
      break;
    case RuleKind::Invalid: return {};
  }
  return key;
}

std::string format_rule_line(const TimePattern& pattern, const std::string& command_line) {
  return format_time_pattern(pattern) + "\t= " + command_line;
}

std::optional<Ticks> next_due(const TimePattern& p, Ticks now) {
  if (p.kind == RuleKind::Invalid || p.never != NeverDue::No) return std::nullopt;
  const platform::LocalTime today = local_time_of(now);
  switch (p.kind) {
    case RuleKind::Once: {
      // A moment that has passed no longer takes part: it would stay the earliest rule forever.
      std::optional<Ticks> due = ticks_of(p.year, p.month, p.day, p.hour, p.minute);
      if (!due || *due <= now) return std::nullopt;
      return due;
    }
    case RuleKind::Hourly: {
      std::optional<Ticks> due = today_at(today, today.hour, p.minute);
      if (!due) return std::nullopt;
      while (*due <= now) *due += kTicksPerHour;
      return due;
    }
    case RuleKind::Daily: {
      std::optional<Ticks> due = today_at(today, p.hour, p.minute);
      if (!due) return std::nullopt;
      while (*due <= now) *due += kTicksPerDay;
      return due;
    }
    case RuleKind::Weekly: {
      std::optional<Ticks> at = today_at(today, p.hour, p.minute);
      if (!at) return std::nullopt;
      int ahead = p.weekday - today.weekday;
      if (ahead > 7) ahead -= 7;
      if (ahead <= 0) ahead += 7;
      Ticks due = *at + ahead * kTicksPerDay;
      if (due > now + 7 * kTicksPerDay + 100 * kTicksPerMillisecond) due -= 7 * kTicksPerDay;
      return due;
    }
    case RuleKind::Monthly: {
      std::optional<Ticks> due = ticks_of(today.year, today.month, p.day, p.hour, p.minute);
      if (due && *due >= now) return due;
      const int year = today.month == 12 ? today.year + 1 : today.year;
      const int month = today.month == 12 ? 1 : today.month + 1;
      return ticks_of(year, month, p.day, p.hour, p.minute);
    }
    case RuleKind::Yearly: {
      std::optional<Ticks> due = ticks_of(today.year, p.month, p.day, p.hour, p.minute);
      if (!due) return std::nullopt;
      if (*due < now) return ticks_of(today.year + 1, p.month, p.day, p.hour, p.minute);
      return due;
    }
    case RuleKind::Invalid: break;
  }
  return std::nullopt;
}

std::optional<NextRule> choose_next_rule(const std::vector<std::string>& keys, Ticks now) {
  std::optional<NextRule> best;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::optional<Ticks> due = next_due(parse_time_pattern(keys[i]), now);
    if (due && (!best || *due < best->due)) best = NextRule{i, *due};
  }
  return best;
}

}  // namespace scheduler
