#pragma once
// Local wall-clock times as the scheduler compares them: the local date and time taken as a
// calendar time (no time zone, no daylight saving), counted in 100-ns units since 1601-01-01.
// Pure arithmetic on the proleptic Gregorian calendar.
#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace scheduler {

using Ticks = std::int64_t;  // 100-ns units

inline constexpr Ticks kTicksPerMillisecond = 10000;
inline constexpr Ticks kTicksPerSecond = 1000 * kTicksPerMillisecond;
inline constexpr Ticks kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr Ticks kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr Ticks kTicksPerDay = 24 * kTicksPerHour;

// The years 64-bit counts of 100-ns units from 1601 can hold: a pattern's year beyond them (the
// pattern allows up to 65533) forms no calendar time.
inline constexpr int kFirstYear = 1601;
inline constexpr int kLastYear = 30827;

// Days of the month, 0 for a month outside 1..12.
int days_in_month(int year, int month);

// The ticks of a date and time when they form a valid calendar time (month 1..12, a day the
// month has, hour 0..23, minute 0..59, second 0..59, millisecond 0..999); nullopt otherwise.
std::optional<Ticks> ticks_of(int year, int month, int day, int hour, int minute, int second = 0, int millisecond = 0);
// The ticks of a local time as the clock gives it (assumed valid).
Ticks ticks_of(const platform::LocalTime& time);
// The calendar time of a tick count (weekday included).
platform::LocalTime local_time_of(Ticks ticks);
// Ticks of a Unix time (UTC seconds).
Ticks ticks_of_unix(std::int64_t unix_seconds);

}  // namespace scheduler
