// zmachine clock: shows, sets and resets the machine's own clock (a start time and a rate).
#include <chrono>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/clock.h"
#include "platform/machine_clock.h"

namespace {

// Printed whole by run_clock_command when the first argument asks for help.
constexpr const char* kUsage =
    "usage: zmachine clock [show]\n"
    "       zmachine clock set [\"YYYY-MM-DD HH:MM[:SS]\"] [--rate N]\n"
    "       zmachine clock reset\n"
    "\n"
    "The machine's own clock, read by every program of the machine when it starts: the\n"
    "scheduler, the monitor and the mailer then share one time.\n"
    "\n"
    "show     the machine's local time now and its rate\n"
    "set      the machine's local time is the given one from now on (in the time zone of TZ),\n"
    "         running N times as fast as real time (N a whole number from 1 to 1000000). N also\n"
    "         divides every wait of the programs, as ZENTARI_TIME_SCALE does. Without a time the\n"
    "         machine keeps its current time and only the rate changes; without --rate it keeps\n"
    "         its rate\n"
    "reset    back to real time at rate 1\n"
    "\n"
    "Programs that already run keep the clock they started with; restart them (for services:\n"
    "zmachine service stop and start) after a change.\n"
    "\n"
    "example: zmachine clock set \"2026-03-02 08:59\" --rate 60   (a machine minute per second)\n";

// Writes one line to standard error that points at --help, and returns kExitUsage (2) for the
// caller to return.
int usage_error(const std::string& message) {
  std::cerr << "zmachine clock: " << message << " (see zmachine clock --help)\n";
  return kExitUsage;
}

// Real wall-clock time in Unix milliseconds. Every machine time shown or stored here is derived
// from it.
std::int64_t real_unix_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// "YYYY-MM-DD HH:MM[:SS]" as local time, in Unix milliseconds.
std::optional<std::int64_t> parse_local_time(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  // The first %n records the end after the minutes. The second %n, reached only when ":SS"
  // matches, overwrites it. %n adds nothing to the count, so 5 means no seconds and 6 means
  // seconds. For example, "2026-03-02 08:59" gives fields 5 and used 16, the whole text.
  int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n:%2d%n", &year, &month, &day, &hour, &minute, &used,
                           &second, &used);
  // Anything left unread is refused: a trailing blank, or "08:59:x" whose seconds fail, leaves
  // used short of the text size.
  if (fields < 5 || static_cast<std::size_t>(used) != text.size()) return std::nullopt;
  // Each field's range is checked alone. A day its month lacks passes here and is caught after
  // mktime.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || year < 1970)
    return std::nullopt;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // -1 lets mktime decide whether summer time applies at that local time in the TZ zone.
  parts.tm_isdst = -1;
  std::time_t t = std::mktime(&parts);
  // mktime normalises out-of-range days, so 2026-02-30 becomes March 2 and tm_mday changes from 30
  // to 2. That mismatch is how a date that does not exist is refused.
  if (t == static_cast<std::time_t>(-1) || parts.tm_mday != day) return std::nullopt;  // no such day
  return static_cast<std::int64_t>(t) * 1000;
}

std::string local_text(std::int64_t unix_ms) {
  // Integer division drops the milliseconds before conversion, so the text shows whole seconds.
  platform::LocalTime t = platform::to_local_time(static_cast<std::time_t>(unix_ms / 1000));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

int show(const platform::Machine& machine) {
  // A false result means the clock file is damaged. A present result holding an empty optional
  // means no clock is set, which is shown as real time.
  const auto read = platform::read_machine_clock(machine);
  if (!read) {
    std::cerr << "zmachine clock: " << platform::machine_clock_path(machine)
              << " is damaged; the programs run on real time (zmachine clock reset removes it)\n";
    return kExitFailure;
  }
  const std::optional<platform::MachineClockSetting>& setting = *read;
  const std::int64_t now = real_unix_ms();
  if (!setting) {
    std::cout << local_text(now) << " real time, rate 1\n";
  } else {
    std::cout << local_text(setting->machine_ms_at(now)) << " machine time, rate " << setting->rate << "\n";
  }
  return kExitOk;
}

int set(const platform::Machine& machine, const std::vector<std::string>& args) {
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> rate;
  // args[0] is "set" itself. The time and --rate may come in either order, but a second time is an
  // unexpected argument.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--rate") {
      if (i + 1 >= args.size()) return usage_error("--rate needs a number");
      // The pre-increment consumes the number, so the loop does not try it as a time.
      const std::string& text = args[++i];
      std::int64_t value = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // from_chars must consume the whole text, so "60x" or "" fails. The value must also lie
      // between 1 and platform::kMaxMachineClockRate.
      if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > platform::kMaxMachineClockRate)
        return usage_error("--rate is a whole number from 1 to 1000000, not \"" + text + "\"");
      rate = value;
    } else if (!start) {
      start = parse_local_time(args[i]);
      if (!start) return usage_error("\"" + args[i] + "\" is no time of the form \"YYYY-MM-DD HH:MM[:SS]\"");
    } else {
      return usage_error("unexpected argument \"" + args[i] + "\"");
    }
  }
  if (!start && !rate) return usage_error("set needs a time, --rate, or both");
  const std::int64_t now = real_unix_ms();
  const auto read = platform::read_machine_clock(machine);
  // A damaged file counts as no setting, so set can still write over it, starting from real time
  // and rate 1.
  const std::optional<platform::MachineClockSetting> old = read ? *read : std::nullopt;  // damaged: none
  platform::MachineClockSetting setting;
  setting.set_at_unix_ms = now;
  // Without a new time, the start is the machine time the old setting shows at this instant, so
  // changing only the rate does not make the clock jump. Without an old setting, it is the real
  // time.
  setting.start_unix_ms = start.value_or(old ? old->machine_ms_at(now) : now);
  // Without --rate the old rate carries over, else 1. For example, after rate 60, "set --rate 1"
  // keeps the present machine time and runs it at real speed from now on.
  setting.rate = rate.value_or(old ? old->rate : 1);
  if (platform::Status written = platform::write_machine_clock(machine, setting); !written) {
    std::cerr << "zmachine clock: " << written.message() << "\n";
    return kExitFailure;
  }
  // The setting is read back and shown, so the output reflects what is on disk.
  return show(machine);
}

}  // namespace

int run_clock_command(const platform::Machine& machine, const std::vector<std::string>& args) {
  if (wants_help(args)) {
    std::cout << kUsage;
    return kExitOk;
  }
  // No arguments at all also mean show.
  if (args.empty() || args[0] == "show") {
    if (args.size() > 1) return usage_error("show takes no arguments");
    return show(machine);
  }
  // set is given its own name as args[0] and skips it.
  if (args[0] == "set") return set(machine, args);
  if (args[0] == "reset") {
    if (args.size() > 1) return usage_error("reset takes no arguments");
    if (platform::Status reset = platform::reset_machine_clock(machine); !reset) {
      std::cerr << "zmachine clock: " << reset.message() << "\n";
      return kExitFailure;
    }
    // As after set, the clock is printed from what is read back.
    return show(machine);
  }
  return usage_error("unknown sub-command \"" + args[0] + "\"");
}
