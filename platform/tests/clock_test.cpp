/*
 * Tests the platform's clocks in four parts. A virtual clock's sleeps move only its counters. Unix
 * time is converted to local calendar fields under the process's TZ. A separate helper program
 * reports the time scale it derives from its environment. A per-machine clock setting is parsed,
 * stored in the machine folder and picked up by every program started with that machine. The
 * helper is run through popen, with environment assignments written before its path on the shell
 * command line, and each line it prints is collected for comparison.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/machine_clock.h"
#include "support/scoped_environment.h"

namespace {

// Sets TZ for one test and restores the previous value.
class TimeZoneGuard : public zentari_test::ScopedEnvironmentVariable {
 public:
  // The base class holds the variable for the guard's lifetime; "UTC0" and "EST5" are POSIX TZ
  // forms with a fixed offset and no daylight saving, so the expected hours do not depend on the
  // date.
  explicit TimeZoneGuard(const char* zone) : ScopedEnvironmentVariable("TZ", zone) {}
};

TEST(VirtualClock, SleepingAdvancesTimeAtOnce) {
  TimeZoneGuard utc("UTC0");
  platform::VirtualClock clock;  // 2026-01-01 00:00:00 UTC, a Thursday
  clock.sleep_ms(1500);
  clock.sleep_ms(-20);  // a negative wait is no wait
  // advance_ms moves time by an hour without counting as sleep, so total_slept_ms stays at 1500
  // while monotonic_ms reaches 1500 + 3600000 = 3601500.
  clock.advance_ms(60 * 60 * 1000);
  EXPECT_EQ(clock.total_slept_ms(), 1500);
  EXPECT_EQ(clock.monotonic_ms(), 1500 + 60 * 60 * 1000);
  // The 1500 ms slept add one whole second to Unix time and the hour adds 3600; the leftover 500
  // ms shows only in the millisecond field below.
  EXPECT_EQ(clock.unix_now(), 1767225600 + 1 + 3600);
  platform::LocalTime now = clock.local_now();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 1);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 1);
  EXPECT_EQ(now.millisecond, 500);
  // Weekdays count from Sunday as 0, so Thursday is 4.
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
    // The second argument is passed through as the millisecond field; five hours west of UTC puts
    // midnight at 19:00 of the day before, so year, month, day and weekday (Thursday 4 to
    // Wednesday 3) all step back.
    platform::LocalTime local = platform::to_local_time(t, 250);
    EXPECT_EQ(local.year, 2025);
    EXPECT_EQ(local.month, 12);
    EXPECT_EQ(local.day, 31);
    EXPECT_EQ(local.hour, 19);
    EXPECT_EQ(local.millisecond, 250);
    EXPECT_EQ(local.weekday, 3);
  }
}

// The helper's output lines: the time scale, then the system clock's Unix time.
std::vector<std::string> printer_lines(const std::string& setting) {
  // The setting comes before the helper's path so the shell applies it as an environment
  // assignment, or runs env to remove the variable; the helper-folder macro is a string literal
  // joined to the path at compile time.
  std::string command = setting + " " ZENTARI_TEST_HELPERS "/time_scale_printer";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::vector<std::string> lines;
  // A command that cannot be started yields no lines, which every caller's check then fails on.
  if (!pipe) return lines;
  char line[64] = {};
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string text = line;
    // Only the trailing newline is removed, so the lines compare equal to bare numbers.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

std::string time_scale_with(const std::string& setting) {
  std::vector<std::string> lines = printer_lines(setting);
  // "no output" matches no expected value, so a helper that did not run fails each case instead of
  // indexing an empty vector.
  return lines.empty() ? "no output" : lines[0];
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
  // Only a plain positive whole number is taken as the scale; unset, empty, zero, negative,
  // non-digit, trailing text, a fraction and a 23-digit number all fall back to 1.
  for (const Case& c : cases) EXPECT_EQ(time_scale_with(c.setting), c.expected) << c.setting;
}

TEST(MachineClock, SettingTextIsReadOnlyWhenWhole) {
  std::optional<platform::MachineClockSetting> good = platform::parse_machine_clock("start 5000 set-at 1000 rate 60\n");
  ASSERT_TRUE(good);
  // machine_ms_at gives start plus rate times the real milliseconds since set-at: at 2000 that is
  // 5000 + 60 * (2000 - 1000) = 65000.
  EXPECT_EQ(good->machine_ms_at(1000), 5000);
  EXPECT_EQ(good->machine_ms_at(2000), 5000 + 60 * 1000);
  // Formatting and parsing again keeps the rate, so a written setting reads back with it.
  EXPECT_EQ(platform::parse_machine_clock(platform::format_machine_clock(*good))->rate, 60);
  // Refused: empty text, a missing field, a rate of 0, 1000001 or below zero, a non-number, extra
  // words, a wrong keyword, a fractional rate and raw binary bytes.
  for (const char* bad : {"", "start 1 set-at 2", "start 1 set-at 2 rate 0", "start 1 set-at 2 rate 1000001",
                          "start 1 set-at 2 rate -3", "start x set-at 2 rate 1", "start 1 set-at 2 rate 1 more",
                          "begin 1 set-at 2 rate 1", "start 1 set-at 2 rate 1.5", "\x01\xff binary"}) {
    EXPECT_FALSE(platform::parse_machine_clock(bad)) << bad;
  }
}

// Every program of a machine reads its clock: its time runs from the set start at the set rate,
// and the rate multiplies the divisor of its waits.
TEST(MachineClock, ProgramsOfTheMachineRunOnItsTimeAndRate) {
  platform::fs::TempDirectory folder("zentari-clock-test");
  platform::Machine machine(folder.path());
  constexpr std::int64_t kStart = 1893456000;  // 2030-01-01 00:00:00 UTC
  platform::MachineClockSetting setting;
  setting.start_unix_ms = kStart * 1000;
  // Set-at is now in whole seconds, so the machine's time starts at kStart and from here runs 60
  // times faster than real time.
  setting.set_at_unix_ms = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
  setting.rate = 60;
  ASSERT_TRUE(platform::write_machine_clock(machine, setting));
  std::vector<std::string> lines = printer_lines("ZENTARI_MACHINE=" + folder.path() + " ZENTARI_TIME_SCALE=2");
  ASSERT_EQ(lines.size(), 2u);
  // The helper's scale is the environment's 2 times the machine's rate 60.
  EXPECT_EQ(lines[0], "120");
  const long long machine_now = std::stoll(lines[1]);
  EXPECT_GE(machine_now, kStart);
  // At rate 60, the bound of 36000 machine seconds is 600 real seconds after the setting was
  // written.
  EXPECT_LT(machine_now, kStart + 60 * 600);  // far beyond any start-up time of the helper

  // An all-zero setting is refused, and the refusal carries a message.
  platform::Status refused = platform::write_machine_clock(machine, {0, 0, 0});
  EXPECT_FALSE(refused);
  EXPECT_FALSE(refused.message().empty());
  // A damaged file is ignored: the program runs on real time at rate 1.
  ASSERT_TRUE(platform::fs::write_file_atomic(platform::machine_clock_path(machine), "damaged"));
  lines = printer_lines("ZENTARI_MACHINE=" + folder.path() + " ZENTARI_TIME_SCALE=2");
  ASSERT_EQ(lines.size(), 2u);
  // With the file unreadable the machine rate is 1, so only the environment's 2 remains.
  EXPECT_EQ(lines[0], "2");
  const auto damaged = platform::read_machine_clock(machine);
  ASSERT_FALSE(damaged);
  // read_machine_clock tells a damaged file apart from a missing one: Corrupt here, but success
  // holding no setting after the reset below.
  EXPECT_EQ(damaged.status().code(), platform::Status::Code::Corrupt);
  // No file is no setting, and no failure.
  ASSERT_TRUE(platform::reset_machine_clock(machine));
  const auto none = platform::read_machine_clock(machine);
  ASSERT_TRUE(none) << none.status().message();
  EXPECT_FALSE(none->has_value());
}

}  // namespace
