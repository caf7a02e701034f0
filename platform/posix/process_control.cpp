// Ending programs that this process started (simulators and helpers in tests and demos).
#include <signal.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/process.h"

namespace platform {
namespace {

// The pid no longer names a live process of ours (already reaped by the background reaper, or a
// zombie about to be).
bool gone(int pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  return false;
}

}  // namespace

bool process_exists(int pid) { return pid > 0 && !gone(pid); }

bool terminate_process(int pid, std::int64_t wait_ms, Clock& clock) {
  if (pid <= 0) return false;
  if (::kill(pid, SIGTERM) != 0) return errno == ESRCH;
  constexpr std::int64_t kPollMs = 10;
  for (std::int64_t waited = 0; waited < wait_ms; waited += kPollMs) {
    if (gone(pid)) return true;
    clock.sleep_ms(kPollMs);
  }
  ::kill(pid, SIGKILL);
  return true;
}

}  // namespace platform
