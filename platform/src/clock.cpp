// The system clock (the machine's clock over real time, scaled sleeps) and the virtual clock of
// the tests. The system's own clocks and sleep are behind system_time.h.
#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/machine_clock.h"
#include "system_time.h"

namespace platform {
namespace {

// ZENTARI_TIME_SCALE as a divisor: a whole number >= 1; anything else (absent, empty, not a
// number, trailing text, zero, negative, too large) means no scaling.
std::int64_t read_time_scale() {
  const char* text = std::getenv("ZENTARI_TIME_SCALE");
  if (text == nullptr || *text == '\0') return 1;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1) return 1;
  return value;
}

// The clock setting of this process's machine, read once: a program keeps the clock it started
// with, so one run never sees its time jump.
const std::optional<MachineClockSetting>& machine_setting() {
  static const std::optional<MachineClockSetting> setting = [] {
    auto read = read_machine_clock(Machine(Machine::default_directory()));
    return read ? *read : std::nullopt;  // a damaged setting: real time
  }();
  return setting;
}

std::int64_t machine_rate() { return machine_setting() ? machine_setting()->rate : 1; }

// Machine time in Unix milliseconds.
std::int64_t machine_unix_ms() {
  const std::int64_t real = os::real_time_ms();
  return machine_setting() ? machine_setting()->machine_ms_at(real) : real;
}

class SystemClock : public Clock {
 public:
  LocalTime local_now() override {
    const std::int64_t ms = machine_unix_ms();
    return to_local_time(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
  }
  std::time_t unix_now() override { return static_cast<std::time_t>(machine_unix_ms() / 1000); }
  // Runs at the machine clock's rate, so that a wait measured on it matches the scaled sleeps.
  std::int64_t monotonic_ms() override { return os::steady_time_ms() * machine_rate(); }
  void sleep_ms(std::int64_t ms) override {
    if (ms <= 0) return;
    // Microseconds, so that a scaled-down short wait does not round to no wait at all.
    std::int64_t us = ms * 1000 / time_scale();
    if (us <= 0) us = 1;
    os::sleep_us(us);
  }
};

}  // namespace

std::int64_t time_scale() {
  static const std::int64_t scale = read_time_scale() * machine_rate();
  return scale;
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

LocalTime to_local_time(std::time_t t, int millisecond) {
  const std::tm parts = os::local_calendar(t);
  LocalTime local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second is shown as :59
  local.millisecond = millisecond;
  local.weekday = parts.tm_wday;
  return local;
}

VirtualClock::VirtualClock(std::time_t start) : start_(start) {}

LocalTime VirtualClock::local_now() {
  return to_local_time(unix_now(), static_cast<int>(elapsed_ms_ % 1000));
}

std::time_t VirtualClock::unix_now() { return start_ + static_cast<std::time_t>(elapsed_ms_ / 1000); }

std::int64_t VirtualClock::monotonic_ms() { return elapsed_ms_; }

void VirtualClock::sleep_ms(std::int64_t ms) {
  if (ms <= 0) return;
  elapsed_ms_ += ms;
  slept_ms_ += ms;
}

void VirtualClock::advance_ms(std::int64_t ms) {
  if (ms > 0) elapsed_ms_ += ms;
}

}  // namespace platform
