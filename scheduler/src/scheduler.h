#pragma once
// The scheduler's loop: start PC_START once, then again and again find the rule due next, wait
// until then (or at most the reload interval), and start its command line. The rules file is
// read afresh at every schedule, so the due time always follows the current file.
//
// Everything outside (starting programs, waiting, where the listing goes) is behind
// SchedulerHost, so the loop runs on a VirtualClock in tests.
#include <cstdint>
#include <optional>
#include <string>

#include "calendar.h"
#include "rules_file.h"

namespace platform {
class Clock;
}

namespace scheduler {

// What ended a wait.
enum class Wake { Timer, Reload, Exit };

class SchedulerHost {
 public:
  virtual ~SchedulerHost() = default;
  // Starts a command line without waiting; false with a reason when it cannot be started.
  virtual bool start_command(const std::string& command_line, std::string& error) = 0;
  // Waits `ms` milliseconds of program time, or less when asked to reload or to exit.
  virtual Wake wait(std::int64_t ms) = 0;
  // The rule listing (only while "DEBUG"/"Window" is set).
  virtual void show_listing(const std::string& text) = 0;
  // An invalid rule met during a schedule (only while "DEBUG"/"ErrorDialog" is set).
  virtual void announce_invalid_rule(const std::string& key) = 0;
  // One line saying what went wrong.
  virtual void report(const std::string& line) = 0;
};

// "Reload" in the registry: the longest sleep before the rules are read again.
inline constexpr std::int64_t kDefaultReloadMs = 3600000;
inline constexpr std::int64_t kMaxReloadMs = 1209600000;  // 14 days
// A reload interval of 0 would re-read the rules file without pause; shorter values are raised.
inline constexpr std::int64_t kMinReloadMs = 1000;

struct SchedulerConfig {
  std::string rules_path;
  RulesFileSettings settings;
  std::int64_t reload_ms = kDefaultReloadMs;
};

class Scheduler {
 public:
  Scheduler(platform::Clock& clock, SchedulerHost& host, SchedulerConfig config);

  struct Plan {
    bool due = false;            // the wait ends at the rule's due time (else: the reload interval)
    std::int64_t wait_ms = 0;
    std::string command;         // the rule's command line, when due
    std::optional<Ticks> due_time;
  };
  // Reads the rules and plans the next wait.
  Plan schedule();
  // PC_START, then the loop until the host says exit.
  void run();

 private:
  void start(const std::string& command_line);

  platform::Clock& clock_;
  SchedulerHost& host_;
  SchedulerConfig config_;
  // The due time of the rule started last: a rule is never started twice for one due time,
  // even when the wake-up comes in the same millisecond or a little early.
  std::optional<Ticks> last_started_due_;
};

}  // namespace scheduler
