#pragma once
// The machine's own clock: a start time and a rate kept in <machine>/clock, read by every
// program of the machine through system_clock(), so that the scheduler, the monitor and the
// mailer share one time and a day of schedules can run in seconds.
//
// From the moment it is set, machine time runs from `start_unix_ms` at `rate` times real time.
// The rate also divides every wait of the programs and speeds up their monotonic clock, as
// ZENTARI_TIME_SCALE divides waits (the two multiply). Without the file the machine runs on
// real time at rate 1.
#include "platform/export.h"
#include "platform/status.h"
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class Machine;

inline constexpr std::int64_t kMaxMachineClockRate = 1000000;

struct ZENTARI_PLATFORM_API MachineClockSetting {
  std::int64_t start_unix_ms = 0;   // machine time at the moment of setting
  std::int64_t set_at_unix_ms = 0;  // real time at that moment
  std::int64_t rate = 1;            // machine milliseconds per real millisecond, 1..kMaxMachineClockRate

  // Machine time (Unix milliseconds) at the real time `real_unix_ms`.
  std::int64_t machine_ms_at(std::int64_t real_unix_ms) const;
};

// The file's text form: "start <ms> set-at <ms> rate <n>\n".
ZENTARI_PLATFORM_API std::string format_machine_clock(const MachineClockSetting& setting);
// nullopt for anything that is not exactly that form with a rate in range.
ZENTARI_PLATFORM_API std::optional<MachineClockSetting> parse_machine_clock(const std::string& text);

ZENTARI_PLATFORM_API std::string machine_clock_path(const Machine& machine);
// The machine's setting; nullopt when it has none (real time). Fails (Corrupt) when the file is
// damaged: the programs then run on real time, and a tool can say why.
ZENTARI_PLATFORM_API Result<std::optional<MachineClockSetting>> read_machine_clock(const Machine& machine);
// Replaces the setting atomically. Programs that are running keep the clock they read at start.
ZENTARI_PLATFORM_API Status write_machine_clock(const Machine& machine, const MachineClockSetting& setting);
// Back to real time at rate 1.
ZENTARI_PLATFORM_API Status reset_machine_clock(const Machine& machine);

}  // namespace platform
