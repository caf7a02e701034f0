// Starting programs from Windows command lines.
//
// Children are started with posix_spawn (exec and working-folder errors come back as its result).
// Reaping: a child whose end the caller does not wait for (WaitMode::None, UntilIdle, or an
// UntilExit wait that timed out) is handed to one background reaper thread, which collects it
// with waitpid(pid, WNOHANG) after it ends. Only the pids this file started are waited for, so no
// exit status of anybody else's child is taken, and no SIGCHLD handler or disposition is touched.
// The reaper polls: every 10 ms at first after a hand-over, backing off to once a second while
// long-running children stay, so an ended child is a zombie for at most about a second. (A
// double fork would avoid the thread but would lose the exit code an UntilExit wait needs, and a
// timed-out UntilExit child must be reaped later anyway.)
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "os_error.h"
#include "spawn_support.h"


namespace platform {
namespace {

// Polling for a child's end: the first look comes after kWaitStepMs of program time, then the
// step doubles up to a thousandth of the whole wait (at least kWaitStepMs), so a long guard wait
// on a much faster clock does not turn into a busy loop, and a child's end is seen soon after.
constexpr std::int64_t kWaitStepMs = 10;
constexpr std::int64_t kWaitStepsPerWait = 1000;
constexpr std::int64_t kUnlimitedWaitLongestStepMs = 1000;
constexpr std::int64_t kReaperFirstPollMs = 10;
constexpr std::int64_t kReaperLongestPollMs = 1000;
// The exit code reported for a program ended by a signal, as POSIX shells report it.
constexpr int kSignalExitBase = 128;

class Reaper {
 public:
  static Reaper& instance() {
    // Never destroyed: the detached thread may still use it while the process exits.
    static Reaper* reaper = new Reaper;
    return *reaper;
  }

  void adopt(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    pids_.push_back(pid);
    poll_ms_ = kReaperFirstPollMs;
    if (!running_) {
      running_ = true;
      std::thread([this] { run(); }).detach();
    }
    wake_.notify_one();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !pids_.empty(); });
      std::erase_if(pids_, [](pid_t pid) {
        int status = 0;
        pid_t result = ::waitpid(pid, &status, WNOHANG);
        return result == pid || (result < 0 && errno != EINTR);  // reaped, or not ours to wait for
      });
      if (pids_.empty()) continue;
      // Real time on purpose: this is housekeeping, not a wait of the program.
      std::int64_t ms = poll_ms_;
      poll_ms_ = std::min(poll_ms_ * 2, kReaperLongestPollMs);
      wake_.wait_for(lock, std::chrono::milliseconds(ms));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<pid_t> pids_;
  std::int64_t poll_ms_ = kReaperFirstPollMs;
  bool running_ = false;
};

bool is_executable_file(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool ends_with_exe(const std::string& name) { return text::ends_with_ignoring_case(name, ".exe"); }

// "X.exe" as written first, then "X".
std::vector<std::string> candidate_names(const std::string& program) {
  std::vector<std::string> names{program};
  if (ends_with_exe(program) && program.size() > 4) names.push_back(program.substr(0, program.size() - 4));
  return names;
}

std::optional<std::string> find_in(const std::string& folder, const std::string& program) {
  for (const std::string& name : candidate_names(program)) {
    std::string path = fs::resolve(folder.empty() ? name : fs::join(folder, name));
    if (is_executable_file(path)) {
      if (path.front() != '/') path = fs::join(fs::current_directory(), path);
      return path;
    }
  }
  return std::nullopt;
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalExitBase + WTERMSIG(status);
  return -1;
}

// Polls for the end of `pid`; true (with its exit code) when it ended. The wait is counted in the
// clock's own time, sleep by sleep, so the system clock's scaling shortens it like every other
// wait of the program. A negative timeout waits without limit.
bool wait_for_exit(pid_t pid, std::int64_t timeout_ms, Clock& clock, int* exit_code) {
  const std::int64_t longest_step =
      timeout_ms < 0 ? kUnlimitedWaitLongestStepMs : std::max(kWaitStepMs, timeout_ms / kWaitStepsPerWait);
  std::int64_t waited = 0;
  std::int64_t step = kWaitStepMs;
  for (;;) {
    int status = 0;
    pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid) {
      *exit_code = exit_code_of(status);
      return true;
    }
    if (result < 0 && errno != EINTR) return false;
    if (timeout_ms >= 0 && waited >= timeout_ms) return false;
    const std::int64_t this_step = timeout_ms >= 0 ? std::min(step, timeout_ms - waited) : step;
    clock.sleep_ms(this_step);
    waited += this_step;
    step = std::min(step * 2, longest_step);
  }
}

}  // namespace

std::optional<std::string> resolve_program(const std::string& program, const std::string& starter_directory) {
  if (program.empty()) return std::nullopt;
  if (program.find_first_of("/\\") != std::string::npos) return find_in("", program);

  if (!starter_directory.empty()) {
    if (auto found = find_in(starter_directory, program)) return found;
  }
  if (auto found = find_in(fs::current_directory(), program)) return found;
  const char* path_variable = std::getenv("PATH");
  std::string search_path = path_variable != nullptr ? path_variable : "";
  std::size_t pos = 0;
  while (pos <= search_path.size() && !search_path.empty()) {
    std::size_t end = search_path.find(':', pos);
    if (end == std::string::npos) end = search_path.size();
    std::string folder = search_path.substr(pos, end - pos);
    if (auto found = find_in(folder.empty() ? "." : folder, program)) return found;
    pos = end + 1;
  }
  return std::nullopt;
}

namespace spawn {

Result<pid_t> spawn_command_line(const std::string& command_line, const StartOptions& options) {
  std::vector<std::string> args = split_command_line(command_line);
  if (args.empty() || args[0].empty()) return Status::error(Status::Code::InvalidArgument, "empty command line");
  std::optional<std::string> program = resolve_program(args[0], options.starter_directory);
  if (!program) return Status::error(Status::Code::NotFound, "program not found: " + args[0]);

  SpawnSetup setup;
  setup.pass_descriptors_below(3);  // standard input, output and error only
  if (!options.working_directory.empty()) {
    std::string folder = fs::resolve(options.working_directory);
    if (!fs::is_directory(folder)) {
      return Status::error(Status::Code::NotFound, "working folder not found: " + options.working_directory);
    }
    if (!setup.change_directory(folder)) {
      return Status::error(Status::Code::IoError, "cannot set the working folder " + options.working_directory);
    }
  }

  std::vector<std::string> env = child_environment(command_line, args);
  std::vector<char*> argv = pointers_to(args);
  std::vector<char*> envp = pointers_to(env);
  pid_t pid = 0;
  int error = ::posix_spawn(&pid, program->c_str(), setup.actions(), setup.attributes(), argv.data(), envp.data());
  if (error != 0) return posix::os_error("start", *program, error);
  return pid;
}

}  // namespace spawn

Result<ProcessOutcome> start_process(const std::string& command_line, const StartOptions& options, Clock& clock) {
  Result<pid_t> started = spawn::spawn_command_line(command_line, options);
  if (!started) return started.status();
  const pid_t pid = *started;
  ProcessOutcome outcome;
  outcome.pid = pid;

  switch (options.wait) {
    case WaitMode::UntilExit:
      outcome.finished = wait_for_exit(pid, options.timeout_ms, clock, &outcome.exit_code);
      break;
    case WaitMode::UntilIdle:
      // A program is idle for input once it runs, which posix_spawn has already established;
      // one that ended at once is reported as finished.
      outcome.finished = wait_for_exit(pid, 0, clock, &outcome.exit_code);
      break;
    case WaitMode::None:
      break;
  }
  if (!outcome.finished) Reaper::instance().adopt(pid);
  return outcome;
}

}  // namespace platform
