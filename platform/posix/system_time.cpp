// The system's clocks, sleep and time-zone conversion.
#include "system_time.h"

#include <time.h>

#include <cerrno>

namespace platform::os {
namespace {

std::int64_t now_ms(clockid_t id) {
  timespec ts{};
  ::clock_gettime(id, &ts);
  // Whole milliseconds, truncated: tv_sec 5 and tv_nsec 1999999 give 5001.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::int64_t real_time_ms() { return now_ms(CLOCK_REALTIME); }

std::int64_t steady_time_ms() { return now_ms(CLOCK_MONOTONIC); }

// Splits microseconds into seconds and nanoseconds (1500000 us is 1 s plus 500000000 ns); after a
// signal interrupts the sleep, only the time left is slept.
void sleep_us(std::int64_t us) {
  timespec request{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
  timespec remaining{};
  while (::nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

std::tm local_calendar(std::time_t t) {
  ::tzset();
  std::tm parts{};
  ::localtime_r(&t, &parts);
  return parts;
}

}  // namespace platform::os
