// Calendar arithmetic for the scheduler's local wall-clock times.
#include "calendar.h"

namespace scheduler {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian), valid for any year.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  // January and February count as months 11 and 12 of the previous year, so the leap day falls at
  // the end of a March-based year; for example, 2000-02-29 is handled as year 1999.
  year -= month <= 2;
  // This is floor division for negative years too: year -1 gives (-400)/400 = -1, not 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // The day is counted from March 1, and (153*m+2)/5 yields the month starts from March; January
  // (m = 10) starts at day 306.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Each 400-year era has 146097 days, and the offset makes 1970-01-01 give 0. Trace: year 1969,
  // era 4, year_of_era 369, day_of_year 306, day_of_era 135080; 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// This is the inverse of days_from_civil: days since 1970-01-01 become a civil date, written
// through the three references.
void civil_from_days(std::int64_t days, int& year, int& month, int& day) {
  days += 719468;
  // Floor division keeps the era correct for days before the era start.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the next civil year in the March-based count.
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
}

// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDays = 134774;

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1..12 returns 0, so ticks_of rejects every day for it.
  if (month < 1 || month > 12) return 0;
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

std::optional<Ticks> ticks_of(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  // Outside these years the tick count would not fit in 64 bits.
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  if (millisecond < 0 || millisecond > 999) return std::nullopt;
  const std::int64_t days = days_from_civil(year, month, day) + kEpochDays;
  return days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute + second * kTicksPerSecond +
         millisecond * kTicksPerMillisecond;
}

// Nothing is checked here; the fields are trusted to form a valid time.
Ticks ticks_of(const platform::LocalTime& t) {
  const std::int64_t days = days_from_civil(t.year, t.month, t.day) + kEpochDays;
  return days * kTicksPerDay + t.hour * kTicksPerHour + t.minute * kTicksPerMinute + t.second * kTicksPerSecond +
         t.millisecond * kTicksPerMillisecond;
}

platform::LocalTime local_time_of(Ticks ticks) {
  std::int64_t days = ticks / kTicksPerDay;
  Ticks rest = ticks % kTicksPerDay;
  // The remainder is floored so that a tick count before 1601 gets the earlier day. For example,
  // -1 tick gives days -1 and 23:59:59.999.
  if (rest < 0) {
    rest += kTicksPerDay;
    --days;
  }
  platform::LocalTime t;
  civil_from_days(days - kEpochDays, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / kTicksPerHour);
  t.minute = static_cast<int>(rest % kTicksPerHour / kTicksPerMinute);
  t.second = static_cast<int>(rest % kTicksPerMinute / kTicksPerSecond);
  t.millisecond = static_cast<int>(rest % kTicksPerSecond / kTicksPerMillisecond);
  // 1601-01-01 was a Monday.
  t.weekday = static_cast<int>(((days % 7) + 7 + 1) % 7);
  // The weekday above counts 0 = Sunday. Day 0 gives (0+8)%7 = 1, Monday. Adding 7 keeps negative
  // remainders in range, so day -1 gives 0, Sunday.
  return t;
}

// Seconds are shifted from 1970 to 1601 before scaling; unix_seconds 0 gives 1970-01-01 00:00.
Ticks ticks_of_unix(std::int64_t unix_seconds) { return (unix_seconds + kEpochDays * 86400) * kTicksPerSecond; }

}  // namespace scheduler
