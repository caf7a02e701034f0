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

extern char** environ;

namespace platform {
namespace {

constexpr const char* kArgumentTextVariable = "ZENTARI_ARGUMENT_TEXT";
constexpr const char* kArgumentArgvVariable = "ZENTARI_ARGUMENT_ARGV";
constexpr std::int64_t kWaitStepMs = 10;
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

// Polls for the end of `pid`; true (with its exit code) when it ended. A negative timeout waits
// without limit.
bool wait_for_exit(pid_t pid, std::int64_t timeout_ms, Clock& clock, int* exit_code) {
  const std::int64_t start = clock.monotonic_ms();
  for (;;) {
    int status = 0;
    pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid) {
      *exit_code = exit_code_of(status);
      return true;
    }
    if (result < 0 && errno != EINTR) return false;
    std::int64_t elapsed = clock.monotonic_ms() - start;
    if (timeout_ms >= 0 && elapsed >= timeout_ms) return false;
    std::int64_t step = kWaitStepMs;
    if (timeout_ms >= 0) step = std::min(step, timeout_ms - elapsed);
    clock.sleep_ms(step);
  }
}

std::string join_with_blanks(const std::vector<std::string>& args, std::size_t from) {
  std::string joined;
  for (std::size_t i = from; i < args.size(); ++i) {
    if (i > from) joined += ' ';
    joined += args[i];
  }
  return joined;
}

// This process's environment with the argument hand-over variables replaced.
std::vector<std::string> child_environment(const std::string& argument_text, const std::string& argv_text) {
  std::vector<std::string> env;
  const std::string text_prefix = std::string(kArgumentTextVariable) + "=";
  const std::string argv_prefix = std::string(kArgumentArgvVariable) + "=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string variable = *entry;
    if (variable.rfind(text_prefix, 0) == 0 || variable.rfind(argv_prefix, 0) == 0) continue;
    env.push_back(std::move(variable));
  }
  env.push_back(text_prefix + argument_text);
  env.push_back(argv_prefix + argv_text);
  return env;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn attributes and file actions, released on destruction.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawn_file_actions_init(&actions_);
    // The child starts with default signal handling and nothing blocked, whatever this process
    // ignores or blocks (an ignored SIGPIPE, a thread's mask).
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes_, &all);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Only standard input, output and error are passed on: an inherited descriptor would keep a
    // lock file (a named mutex) or a socket of this process alive in the child.
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
#endif
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool change_directory(const std::string& folder) {
    return ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()) == 0;
  }
  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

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

StartResult start_process(const std::string& command_line, const StartOptions& options, Clock& clock) {
  StartResult result;
  std::vector<std::string> args = split_command_line(command_line);
  if (args.empty() || args[0].empty()) {
    result.error = "empty command line";
    return result;
  }
  std::optional<std::string> program = resolve_program(args[0], options.starter_directory);
  if (!program) {
    result.error = "program not found: " + args[0];
    return result;
  }

  SpawnSetup setup;
  if (!options.working_directory.empty()) {
    std::string folder = fs::resolve(options.working_directory);
    if (!fs::is_directory(folder)) {
      result.error = "working folder not found: " + options.working_directory;
      return result;
    }
    if (!setup.change_directory(folder)) {
      result.error = "cannot set the working folder " + options.working_directory;
      return result;
    }
  }

  std::vector<std::string> env = child_environment(argument_text_of(command_line), join_with_blanks(args, 1));
  std::vector<char*> argv = pointers_to(args);
  std::vector<char*> envp = pointers_to(env);
  pid_t pid = 0;
  int error = ::posix_spawn(&pid, program->c_str(), setup.actions(), setup.attributes(), argv.data(), envp.data());
  if (error != 0) {
    result.error = "cannot start " + *program + ": " + std::strerror(error);
    return result;
  }
  result.started = true;
  result.pid = pid;

  switch (options.wait) {
    case WaitMode::UntilExit:
      result.finished = wait_for_exit(pid, options.timeout_ms, clock, &result.exit_code);
      break;
    case WaitMode::UntilIdle:
      // A program is idle for input once it runs, which posix_spawn has already established;
      // one that ended at once is reported as finished.
      result.finished = wait_for_exit(pid, 0, clock, &result.exit_code);
      break;
    case WaitMode::None:
      break;
  }
  if (!result.finished) Reaper::instance().adopt(pid);
  return result;
}

}  // namespace platform
