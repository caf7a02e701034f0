// The scheduler's loop.
#include "scheduler.h"

#include <algorithm>

#include "listing.h"
#include "platform/clock.h"
#include "rules.h"

namespace scheduler {

Scheduler::Scheduler(platform::Clock& clock, SchedulerHost& host, SchedulerConfig config)
    : clock_(clock), host_(host), config_(std::move(config)) {
  // The interval is kept between 1000 ms and 14 days, whatever the config holds, so a 0 cannot
  // make the loop re-read the file without pause.
  config_.reload_ms = std::clamp(config_.reload_ms, kMinReloadMs, kMaxReloadMs);
}

Scheduler::Plan Scheduler::schedule() {
  const Ticks now = ticks_of(clock_.local_now());
  // The rule started last is not chosen again for its due time.
  const Ticks after = last_started_due_ && now <= *last_started_due_ ? *last_started_due_ + 1 : now;
  const std::vector<std::string> keys = read_rule_keys(config_.rules_path);
  const std::optional<NextRule> next = choose_next_rule(keys, after);

  if (config_.settings.error_dialog != 0) {
    for (const std::string& key : keys) {
      if (parse_time_pattern(key).kind == RuleKind::Invalid) host_.announce_invalid_rule(key);
    }
  }
  if (config_.settings.window != 0) {
    host_.show_listing(build_listing(keys, after, ticks_of_unix(clock_.unix_now()),
                                     next ? std::optional<Ticks>(next->due) : std::nullopt));
  }

  Plan plan;
  plan.wait_ms = config_.reload_ms;
  if (next) {
    // Integer division rounds toward zero. A due time within one reload interval sets the wait to
    // it; a later one waits the full interval and then reads the file again.
    const std::int64_t wait_ms = (next->due - now) / kTicksPerMillisecond;
    if (wait_ms <= config_.reload_ms) {
      plan.due = true;
      plan.wait_ms = wait_ms;
      plan.due_time = next->due;
      // The command is read only for a plan that is due, and by the index into the same key list
      // the choice was made from.
      plan.command = read_rule_command(config_.rules_path, keys[next->index]);
    }
  }
  return plan;
}

void Scheduler::start(const std::string& command_line) {
  if (command_line.empty()) return;
  std::string error;
  if (!host_.start_command(command_line, error)) host_.report("cannot start \"" + command_line + "\": " + error);
}

void Scheduler::run() {
  if (config_.settings.start != 0) start(config_.settings.pc_start);
  for (;;) {
    const Plan plan = schedule();
    const Wake wake = host_.wait(plan.wait_ms);
    if (wake == Wake::Exit) return;
    // A reload drops the planned start even when it was due. The next schedule reads the file
    // afresh and may choose the same rule again.
    if (wake == Wake::Reload) continue;
    if (plan.due) {
      // The due time is recorded before the start, so a command that fails to start is not retried
      // for that due time either.
      last_started_due_ = plan.due_time;
      start(plan.command);
    }
  }
}

}  // namespace scheduler
