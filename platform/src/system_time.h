#pragma once
// The operating system's clocks, sleep and time-zone conversion, under the system clock and
// to_local_time(). Each operating system implements them.
#include <cstdint>
#include <ctime>

namespace platform::os {

// Wall-clock time in Unix milliseconds.
std::int64_t real_time_ms();
// Milliseconds on a clock that never goes back; its origin is arbitrary.
std::int64_t steady_time_ms();
// Sleeps `us` microseconds, the whole of it even when a signal interrupts.
void sleep_us(std::int64_t us);
// Breaks `t` down in the process's time zone, following a TZ changed since the last call.
std::tm local_calendar(std::time_t t);

}  // namespace platform::os
