// Watched child programs: started like start_process(), then waited for with waitpid on the
// child's own pid only, so no other starter's children are taken. The end is noticed through a
// pidfd where the kernel has one, else by polling.
#include "platform/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "spawn_support.h"

namespace platform {
namespace {

constexpr int kSignalExitBase = 128;
constexpr std::int64_t kPollStepMs = 20;

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalExitBase + WTERMSIG(status);
  return -1;
}


}  // namespace

Result<std::unique_ptr<ChildProcess>> ChildProcess::start(const std::string& command_line, const StartOptions& options) {
  Result<pid_t> started = spawn::spawn_command_line(command_line, options);
  if (!started) return started.status();
  return std::unique_ptr<ChildProcess>(new ChildProcess(*started));
}

ChildProcess::~ChildProcess() {
  if (exit_code_ || pid_ <= 0) return;
  if (ended()) return;
  // Still running: reap it in the background once it ends, so it never stays a zombie.
  const pid_t pid = pid_;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool ChildProcess::ended() {
  if (exit_code_) return true;
  int status = 0;
  pid_t result = ::waitpid(pid_, &status, WNOHANG);
  if (result == pid_) {
    exit_code_ = exit_code_of(status);
    return true;
  }
  if (result < 0 && errno == ECHILD) {
    exit_code_ = -1;  // collected elsewhere: it has ended all the same
    return true;
  }
  return false;
}

bool ChildProcess::wait_for_end(std::int64_t timeout_ms) {
  if (ended()) return true;
#ifdef SYS_pidfd_open
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (fd >= 0) {
    pollfd entry{fd, POLLIN, 0};
    int rc;
    do {
      rc = ::poll(&entry, 1, timeout_ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeout_ms, 1 << 30)));
    } while (rc < 0 && errno == EINTR);
    ::close(fd);
    return ended();
  }
#endif
  for (std::int64_t waited = 0; timeout_ms < 0 || waited < timeout_ms; waited += kPollStepMs) {
    ::poll(nullptr, 0, static_cast<int>(kPollStepMs));
    if (ended()) return true;
  }
  return ended();
}

}  // namespace platform
