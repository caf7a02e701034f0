#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// Sets TZ for one test and restores the previous value.
class TimeZoneGuard {
 public:
  explicit TimeZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
  }
  ~TimeZoneGuard() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }

 private:
  std::optional<std::string> previous_;
};

TEST(VirtualClock, SleepingAdvancesTimeAtOnce) {
  TimeZoneGuard utc("UTC0");
  platform::VirtualClock clock;  // 2026-01-01 00:00:00 UTC, a Thursday
  clock.sleep_ms(1500);
  clock.sleep_ms(-20);  // a negative wait is no wait
  clock.advance_ms(60 * 60 * 1000);
  EXPECT_EQ(clock.total_slept_ms(), 1500);
  EXPECT_EQ(clock.monotonic_ms(), 1500 + 60 * 60 * 1000);
  EXPECT_EQ(clock.unix_now(), 1767225600 + 1 + 3600);
  platform::LocalTime now = clock.local_now();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 1);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 1);
  EXPECT_EQ(now.millisecond, 500);
  EXPECT_EQ(now.weekday, 4);
}

TEST(LocalTime, FollowsTheTimeZoneOfTheProcess) {
  const std::time_t t = 1767225600;  // 2026-01-01 00:00:00 UTC
  {
    TimeZoneGuard zone("UTC0");
    EXPECT_EQ(platform::to_local_time(t).hour, 0);
  }
  {
    TimeZoneGuard zone("EST5");  // changed while running: must be seen at once
    platform::LocalTime local = platform::to_local_time(t, 250);
    EXPECT_EQ(local.year, 2025);
    EXPECT_EQ(local.month, 12);
    EXPECT_EQ(local.day, 31);
    EXPECT_EQ(local.hour, 19);
    EXPECT_EQ(local.millisecond, 250);
    EXPECT_EQ(local.weekday, 3);
  }
}

std::string time_scale_with(const std::string& setting) {
  std::string command = setting + " " ZENTARI_TEST_HELPERS "/time_scale_printer";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "popen failed";
  char line[64] = {};
  if (std::fgets(line, sizeof line, pipe.get()) == nullptr) return "no output";
  std::string text = line;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(SystemClock, TimeScaleIsAWholeDivisorAndBadValuesMeanOne) {
  struct Case {
    std::string setting, expected;
  } cases[] = {
      {"env -u ZENTARI_TIME_SCALE", "1"},
      {"ZENTARI_TIME_SCALE=60", "60"},
      {"ZENTARI_TIME_SCALE=1", "1"},
      {"ZENTARI_TIME_SCALE=", "1"},
      {"ZENTARI_TIME_SCALE=0", "1"},
      {"ZENTARI_TIME_SCALE=-5", "1"},
      {"ZENTARI_TIME_SCALE=fast", "1"},
      {"ZENTARI_TIME_SCALE=10x", "1"},
      {"ZENTARI_TIME_SCALE=2.5", "1"},
      {"ZENTARI_TIME_SCALE=99999999999999999999999", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(time_scale_with(c.setting), c.expected) << c.setting;
}

}  // namespace
