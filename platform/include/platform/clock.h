#pragma once
// Clock and sleep. Every wait and every clock reading of the programs goes through a Clock, so
// unit tests can run on virtual time and installed programs can be sped up by ZENTARI_TIME_SCALE.
#include <cstdint>
#include <ctime>

#include "platform/export.h"

namespace platform {

struct LocalTime {
  int year = 0;    // e.g. 2026
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int millisecond = 0;
  int weekday = 0;  // 0 = Sunday
};

class ZENTARI_PLATFORM_API Clock {
 public:
  virtual ~Clock() = default;
  // Calendar time in the process's time zone (TZ).
  virtual LocalTime local_now() = 0;
  virtual std::time_t unix_now() = 0;
  // Milliseconds on a clock that never goes back; its origin is arbitrary.
  virtual std::int64_t monotonic_ms() = 0;
  // Waits `ms` milliseconds of the program's own time (scaled for the system clock).
  virtual void sleep_ms(std::int64_t ms) = 0;
};

// The system clock: the machine's clock (platform/machine_clock.h) over real time, read once when
// the clock is first used. Every sleep is divided by ZENTARI_TIME_SCALE (an integer >= 1,
// default 1) times the machine clock's rate.
ZENTARI_PLATFORM_API Clock& system_clock();
// The divisor in force for system_clock()'s sleeps, for programs that pass waits to other APIs.
ZENTARI_PLATFORM_API std::int64_t time_scale();

// Virtual time for tests: sleeping advances the clock at once and never blocks.
class ZENTARI_PLATFORM_API VirtualClock : public Clock {
 public:
  explicit VirtualClock(std::time_t start = 1767225600 /* 2026-01-01 00:00:00 UTC */);
  LocalTime local_now() override;
  std::time_t unix_now() override;
  std::int64_t monotonic_ms() override;
  void sleep_ms(std::int64_t ms) override;
  void advance_ms(std::int64_t ms);
  std::int64_t total_slept_ms() const { return slept_ms_; }

 private:
  std::time_t start_;
  std::int64_t elapsed_ms_ = 0;
  std::int64_t slept_ms_ = 0;
};

// Breaks a calendar time down in the process's time zone.
ZENTARI_PLATFORM_API LocalTime to_local_time(std::time_t t, int millisecond = 0);

}  // namespace platform
