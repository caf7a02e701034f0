#pragma once
// Support for the tests of the emulated machine: a scratch machine per test, and running the
// helper programs (and the installed tools) as real processes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/machine.h"

extern char** environ;

namespace machine_test {

// The host name in upper case: the computer name a machine reports when its registry names none.
inline std::string upper_host_name() {
  char buffer[HOST_NAME_MAX + 1] = {};
  ::gethostname(buffer, HOST_NAME_MAX);
  std::string name = buffer;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name;
}

// Upper bound for a helper to report back; only a safety net against a hung helper.
constexpr int kHelperReplyTimeoutMs = 60000;

inline std::string helper_path(const std::string& name) { return std::string(ZENTARI_TEST_HELPERS) + "/" + name; }

// A fresh, empty machine directory for one test, removed with everything in it afterwards.
class ScratchMachine {
 public:
  ScratchMachine() : folder_("zentari-machine-test"), machine_(folder_.path() + "/machine") {}
  const platform::Machine& machine() const { return machine_; }
  const std::string& folder() const { return folder_.path(); }  // the parent of the machine

 private:
  platform::fs::TempDirectory folder_;
  platform::Machine machine_;
};

inline std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

inline int exit_code_of(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end with standard output and error captured in files of `scratch`.
inline ProgramRun run_program(const std::string& scratch, const std::string& program, std::vector<std::string> args) {
  const std::string out_path = scratch + "/run.out";
  const std::string err_path = scratch + "/run.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  args.insert(args.begin(), program);
  std::vector<char*> argv = argv_of(args);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ProgramRun run;
  if (rc != 0) return run;
  run.exit_code = exit_code_of(pid);
  run.out = platform::fs::read_file(out_path).value_or("");
  run.err = platform::fs::read_file(err_path).value_or("");
  return run;
}

// A program running in the background with its standard output on a pipe; killed (SIGKILL)
// and reaped when the object dies.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, std::vector<std::string> args) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    args.insert(args.begin(), program);
    std::vector<char*> argv = argv_of(args);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    out_fd_ = pipe_fds[0];
  }
  ~BackgroundProgram() {
    kill_and_wait();
    if (out_fd_ >= 0) ::close(out_fd_);
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0; }

  // The next line the program writes, without its newline; nullopt at its end.
  std::optional<std::string> read_line() {
    std::string line;
    char c = 0;
    while (true) {
      pollfd wait_for{out_fd_, POLLIN, 0};
      if (::poll(&wait_for, 1, kHelperReplyTimeoutMs) <= 0) return std::nullopt;
      ssize_t n = ::read(out_fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
  }

  // SIGKILL, then reaps it: when this returns, the kernel has released everything it held.
  void kill_and_wait() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    exit_code_of(pid_);
    pid_ = -1;
  }

  // Waits for the program's own end.
  int wait() {
    if (pid_ <= 0) return -1;
    int code = exit_code_of(pid_);
    pid_ = -1;
    return code;
  }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
};

}  // namespace machine_test
