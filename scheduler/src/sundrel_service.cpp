// The service host: service main, control handler and status reports. The control handler runs
// on the dispatcher's thread, the service main on its own, the keeper on a third; they share the
// stop event, the keeper's two flags and the status under one lock.
#include "sundrel_service.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

#include "keeper.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/services.h"
#include "sundrel_settings.h"

namespace scheduler {
namespace {

using platform::ServiceState;

// These controls are offered in every reported state except StartPending, which offers none.
constexpr std::uint32_t kAcceptedControls =
    platform::kServiceAcceptStop | platform::kServiceAcceptPauseContinue | platform::kServiceAcceptShutdown;

// Takes ownership of the started child and shows the keeper only its wait for the program's end.
class ChildKeptProgram : public KeptProgram {
 public:
  explicit ChildKeptProgram(std::unique_ptr<platform::ChildProcess> child) : child_(std::move(child)) {}
  bool wait_for_end(std::int64_t ms) override { return child_->wait_for_end(ms); }

 private:
  std::unique_ptr<platform::ChildProcess> child_;
};

class SundrelService {
 public:
  SundrelService(SundrelSettings settings, std::string own_folder)
      : settings_(std::move(settings)), own_folder_(std::move(own_folder)) {}

  // Order: register the handler, report three start check points, build and start the keeper under
  // the lock, report Running, then block until stop_ is set. Without a valid handle nothing can be
  // reported, so it returns at once.
  void main(const std::vector<std::string>&) {
    handle_ = platform::register_service_control_handler(kSundrelServiceName,
                                                         [this](std::uint32_t control) { on_control(control); });
    if (!handle_.valid()) return;
    // A refused report has already set stop_. stopped() then joins any keeper and reports Stopped.
    if (!report(ServiceState::StartPending, 1, 5000)) return stopped();
    if (!report(ServiceState::StartPending, 2, 1000)) return stopped();
    if (!report(ServiceState::StartPending, 3, 5000)) return stopped();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The keeper is built under mutex_ so on_control, on the dispatcher's thread, sees either no
      // keeper or a started one. start_kept is called from the keeper's thread.
      keeper_ = std::make_unique<Keeper>(
          platform::system_clock(), stop_,
          [this](const std::string& command_line) { return start_kept(command_line); }, settings_.exename);
      keeper_->start();
    }
    report(ServiceState::Running, 0, 0);
    stop_.wait();
    stopped();
  }

 private:
  // Ends the service: the keeper has noticed the stop event within its watch slice.
  void stopped() {
    // Setting stop_ here also covers the paths that reach this point from a failed start report.
    stop_.set();
    std::unique_ptr<Keeper> keeper;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The keeper is taken out under the lock but joined outside it, so a control arriving
      // meanwhile does not wait behind the join.
      keeper = std::move(keeper_);
    }
    if (keeper) keeper->join();
    // Stopped is reported only after the keeper's thread has ended.
    report(ServiceState::Stopped, 0, 0);
  }

  // Gives nullptr when the program cannot be started, with the reason on standard error.
  std::unique_ptr<KeptProgram> start_kept(const std::string& command_line) {
    platform::StartOptions options;
    options.starter_directory = own_folder_;
    options.working_directory = settings_.curdir;
    auto child = platform::ChildProcess::start(command_line, options);
    if (!child) {
      std::cerr << "sundrel: cannot start \"" << command_line << "\": " << child.status().message() << "\n";
      return nullptr;
    }
    return std::make_unique<ChildKeptProgram>(std::move(*child));
  }

  // Control commands are started and left alone.
  void run_command(const std::string& command_line) {
    platform::StartOptions options;
    options.starter_directory = own_folder_;
    options.working_directory = settings_.curdir;
    const auto started = platform::start_process(command_line, options, platform::system_clock());
    if (!started) std::cerr << "sundrel: cannot start \"" << command_line << "\": " << started.status().message() << "\n";
  }

  // The configured command runs first. Stop runs TERMINATE only, because of the else-if: a
  // CTRLCODE entry for the stop code is never used. Every other code is looked up in
  // control_commands.
  void on_control(std::uint32_t control) {
    if (control == platform::kServiceControlStop) {
      if (!settings_.terminate.empty()) run_command(settings_.terminate);
    } else if (auto command = settings_.control_commands.find(control); command != settings_.control_commands.end()) {
      run_command(command->second);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    Keeper* keeper = keeper_.get();
    const bool keeper_running = keeper != nullptr && keeper->running();
    switch (control) {
      case platform::kServiceControlStop:
        // mutex_ is released before any report, so the status lock and the service call are never
        // taken while keeper_ is held.
        lock.unlock();
        report(ServiceState::StopPending, 1, 5000);
        stop_.set();
        return;
      // Shutdown reports no StopPending; main's stopped() reports Stopped once the keeper has
      // ended.
      case platform::kServiceControlShutdown:
        lock.unlock();
        stop_.set();
        return;
      case platform::kServiceControlPause:
        // Pause applies only to a running keeper that is not yet suspended. Anything else falls
        // through, and the current state is reported unchanged.
        if (keeper_running && !keeper->suspended()) {
          lock.unlock();
          report(ServiceState::PausePending, 1, 1000);
          keeper->suspend();
          report(ServiceState::Paused, 0, 0);
          return;
        }
        break;
      case platform::kServiceControlContinue:
        if (keeper_running && keeper->suspended()) {
          lock.unlock();
          report(ServiceState::ContinuePending, 1, 1000);
          keeper->resume();
          report(ServiceState::Running, 0, 0);
          return;
        }
        break;
      default: break;
    }
    // Interrogate, the service's own codes and a pause or continue that does not apply: the
    // current state is reported again.
    lock.unlock();
    report_again();
  }

  // A refused report winds the service down.
  bool report(ServiceState state, std::uint32_t check_point, std::uint32_t wait_hint) {
    platform::ServiceStatus status;
    {
      std::lock_guard<std::mutex> lock(status_mutex_);
      status_.current_state = static_cast<std::uint32_t>(state);
      status_.controls_accepted = state == ServiceState::StartPending ? 0 : kAcceptedControls;
      status_.check_point = check_point;
      status_.wait_hint = wait_hint;
      status = status_;
    }
    if (platform::set_service_status(handle_, status)) return true;
    stop_.set();
    return false;
  }

  // Sends the last stored status unchanged; a refusal also sets stop_.
  void report_again() {
    platform::ServiceStatus status;
    {
      std::lock_guard<std::mutex> lock(status_mutex_);
      status = status_;
    }
    if (!platform::set_service_status(handle_, status)) stop_.set();
  }

  SundrelSettings settings_;
  std::string own_folder_;
  platform::ServiceStatusHandle handle_;
  StopEvent stop_;
  std::mutex mutex_;  // guards keeper_
  std::unique_ptr<Keeper> keeper_;
  std::mutex status_mutex_;
  platform::ServiceStatus status_;
};

}  // namespace

// The settings are read once, before the dispatcher runs. When the machine cannot be read from the
// environment, the bare file name is resolved against the current folder.
int run_sundrel() {
  const std::string own_folder = platform::fs::executable_directory();
  std::string settings_path = kSundrelSettingsFile;
  if (platform::Result<platform::Machine> machine = platform::Machine::from_environment()) {
    settings_path = machine->profile_path(kSundrelSettingsFile);
  } else {
    std::cerr << "sundrel: " << machine.status().message() << "; " << kSundrelSettingsFile << " is read from the current folder\n";
  }
  SundrelService service(read_sundrel_settings(settings_path, own_folder), own_folder);
  // Blocks until the service has ended. On failure the dispatcher's error number is printed and
  // returned as the exit code.
  platform::ServiceResult result = platform::run_service_dispatcher(
      kSundrelServiceName, [&service](const std::vector<std::string>& arguments) { service.main(arguments); });
  if (!result) {
    std::printf("In StartServiceCtrlDispatcher\nError number: %u\n", result.error);
    std::fflush(stdout);
    return static_cast<int>(result.error);
  }
  return 0;
}

}  // namespace scheduler
