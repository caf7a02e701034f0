// Ending programs that this process started (simulators and helpers in tests and demos).
#include <signal.h>

#include <cerrno>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "os_error.h"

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

Status terminate_process(int pid, std::int64_t wait_ms, Clock& clock) {
  const std::string program = "program " + std::to_string(pid);
  if (pid <= 0) return Status::error(Status::Code::InvalidArgument, "cannot end " + program + ": not a program of ours");
  if (::kill(pid, SIGTERM) != 0) {
    const int error_number = errno;
    if (error_number == ESRCH) return {};  // already gone
    return posix::os_error("end", program, error_number);
  }
  constexpr std::int64_t kPollMs = 10;
  for (std::int64_t waited = 0; waited < wait_ms; waited += kPollMs) {
    if (gone(pid)) return {};
    clock.sleep_ms(kPollMs);
  }
  ::kill(pid, SIGKILL);
  return {};
}

}  // namespace platform
