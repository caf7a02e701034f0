#pragma once
// A started program that its starter watches: whether it still runs, waiting for its end. For
// starters that keep a program running (the service host restarts the scheduler whenever it
// ends); start_process() serves those that start and forget.
#include "platform/export.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/process.h"

namespace platform {

class ZENTARI_PLATFORM_API ChildProcess {
 public:
  // Starts the command line as start_process() does (program lookup, argument text, working
  // folder); fails as start_process() does when it cannot be started.
  static Result<std::unique_ptr<ChildProcess>> start(const std::string& command_line, const StartOptions& options);
  // A program still running when its handle goes is left running (and reaped when it ends).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  // Whether the program has ended (collects its exit code when it has).
  bool ended();
  // Waits at most `timeout_ms` real milliseconds for the end; true when it has ended.
  bool wait_for_end(std::int64_t timeout_ms);
  std::optional<int> exit_code() const { return exit_code_; }

 private:
  explicit ChildProcess(int pid) : pid_(pid) {}
  int pid_ = 0;
  std::optional<int> exit_code_;
};

}  // namespace platform
