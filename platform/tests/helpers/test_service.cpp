// A service program for the service manager's tests:
//   test_service <mode> <record file> [...]
// It appends what happens to the record file, one line each: "main <arguments>", "control <n>",
// "orphan <pid>". Modes: "normal" (accepts stop, pause and continue), "stop-only" (accepts only
// stop), "orphan" (as normal, and first leaves a detached process behind), "stubborn" (reports
// stopped on a stop but never ends), "no-dispatcher" (ends without connecting).
// Control 200 ends the program at once with exit code 3, as a crash would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/fs.h"
#include "platform/services.h"

namespace {

std::string mode;
std::string record_file;
std::mutex mutex;
std::condition_variable stop_signal;
bool stop_requested = false;
platform::ServiceStatusHandle handle;
platform::ServiceStatus status;

void record(const std::string& line) { platform::fs::append_file(record_file, line + "\n"); }

void report(platform::ServiceState state) {
  status.current_state = static_cast<std::uint32_t>(state);
  status.controls_accepted = state == platform::ServiceState::StartPending ? 0
                             : mode == "stop-only"                         ? platform::kServiceAcceptStop
                                : platform::kServiceAcceptStop | platform::kServiceAcceptPauseContinue;
  platform::set_service_status(handle, status);
}

// A process that leaves its parent and session, as a program started by a service might.
void leave_orphan() {
  int report_pipe[2];
  if (::pipe(report_pipe) != 0) return;
  pid_t child = ::fork();
  if (child == 0) {  // only async-signal-safe calls here: this process has threads
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      for (;;) ::pause();
    }
    ssize_t ignored = ::write(report_pipe[1], &grandchild, sizeof grandchild);
    (void)ignored;
    ::_exit(0);
  }
  ::close(report_pipe[1]);
  pid_t orphan = 0;
  if (::read(report_pipe[0], &orphan, sizeof orphan) == static_cast<ssize_t>(sizeof orphan))
    record("orphan " + std::to_string(orphan));
  ::close(report_pipe[0]);
  ::waitpid(child, nullptr, 0);
}

void handler(std::uint32_t control) {
  record("control " + std::to_string(control));
  switch (control) {
    case platform::kServiceControlStop: {
      report(platform::ServiceState::StopPending);
      std::lock_guard<std::mutex> lock(mutex);
      stop_requested = true;
      stop_signal.notify_all();
      break;
    }
    case platform::kServiceControlPause: report(platform::ServiceState::Paused); break;
    case platform::kServiceControlContinue: report(platform::ServiceState::Running); break;
    case 200: std::_Exit(3);
    default: platform::set_service_status(handle, status); break;
  }
}

void service_main(const std::vector<std::string>& arguments) {
  std::string line = "main";
  for (const std::string& argument : arguments) line += " " + argument;
  record(line);
  handle = platform::register_service_control_handler(arguments.front(), handler);
  status.check_point = 1;
  status.wait_hint = 5000;
  report(platform::ServiceState::StartPending);
  if (mode == "orphan") leave_orphan();
  status.check_point = 0;
  status.wait_hint = 0;
  report(platform::ServiceState::Running);
  std::unique_lock<std::mutex> lock(mutex);
  stop_signal.wait(lock, [] { return stop_requested; });
  report(platform::ServiceState::Stopped);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  mode = argv[1];
  record_file = argv[2];
  if (mode == "no-dispatcher") return 0;
  platform::ServiceResult result = platform::run_service_dispatcher("TestService", service_main);
  record("dispatcher " + std::to_string(result.error));
  if (mode == "stubborn") {
    for (;;) ::pause();
  }
  return 0;
}
