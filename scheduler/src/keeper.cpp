// The keeper thread of the service host and its restart rule.
#include "keeper.h"

#include <chrono>

#include "platform/clock.h"

namespace scheduler {
namespace {

// How often the keeper looks at the stop event while its program runs (real time).
constexpr std::int64_t kWatchSliceMs = 100;

}  // namespace

// The flag is never cleared, so every later wait and is_set sees it.
void StopEvent::set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  changed_.notify_all();
}

bool StopEvent::is_set() {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

// The predicate is checked before waiting and after each wakeup; it returns true at once if
// already set, and spurious wakeups do not end the wait early.
bool StopEvent::wait(std::int64_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
}

void StopEvent::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return set_; });
}

Keeper::Keeper(platform::Clock& clock, StopEvent& stop, ProgramStarter starter, std::string command_line)
    : clock_(clock), stop_(stop), starter_(std::move(starter)), command_line_(std::move(command_line)) {}

Keeper::~Keeper() { join(); }

// running_ is set before the thread exists, so running() is already true when start returns.
void Keeper::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

bool Keeper::running() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

bool Keeper::suspended() {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspended_;
}

void Keeper::suspend() {
  std::lock_guard<std::mutex> lock(mutex_);
  suspended_ = true;
}

void Keeper::resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  suspended_ = false;
  gate_.notify_all();
}

int Keeper::starts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return starts_;
}

void Keeper::join() {
  if (thread_.joinable()) thread_.join();
}

// Waits in 100 ms slices because StopEvent::set notifies only its own condition variable, not
// gate_. A stop while suspended is therefore noticed within one slice.
bool Keeper::pass_gate() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (suspended_) {
    if (stop_.is_set()) return false;
    gate_.wait_for(lock, std::chrono::milliseconds(kWatchSliceMs));
  }
  return !stop_.is_set();
}

void Keeper::run() {
  int quick_ends = 0;
  // An empty command line ends the thread without any start.
  while (!command_line_.empty() && pass_gate()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++starts_;
    }
    const std::int64_t started_at = clock_.monotonic_ms();
    std::unique_ptr<KeptProgram> program = starter_(command_line_);
    if (program) {
      bool ended = false;
      while (!ended && !stop_.is_set()) ended = program->wait_for_end(kWatchSliceMs);
      if (stop_.is_set()) break;  // the program is left alone; the stop command ends it
    }
    if (!pass_gate()) break;
    // The run time is measured after the gate, so a pause also counts toward the run. Quick ends 1
    // to 5 restart the program; the sixth in a row makes ++quick_ends 6 > 5 and ends the keeper. A
    // run over 4999 ms resets the count.
    if (clock_.monotonic_ms() - started_at > kQuickEndMs) {
      quick_ends = 0;
    } else if (++quick_ends > kMaxQuickEnds) {
      break;
    }
  }
  // Cleared only after the loop, so running() stays true while suspended.
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

}  // namespace scheduler
