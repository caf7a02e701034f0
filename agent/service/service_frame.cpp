// The agent service's frame around the receive loop.
#include "service_frame.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "agent/host_identity.h"
#include "agent/trace_channel.h"
#include "agent_context.h"
#include "agent_control.h"
#include "agent_log.h"
#include "agent_settings.h"
#include "platform/clock.h"
#include "platform/console_interrupt.h"
#include "platform/event_log.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "protocol.h"
#include "receive_loop.h"

namespace ravlin {
namespace {

constexpr std::size_t kErrorTextBufferSize = 256;

// "<system text> (0x<code>)", or "" when it would not fit the console buffer.
std::string ErrorText(std::uint32_t code) {
  const std::string text = platform::service_error_text(code);
  // The 14 covers " (0x", up to eight hex digits, ")" and the terminator. A longer system text
  // gives "" rather than a cut message.
  if (text.empty() || text.size() + 14 > kErrorTextBufferSize) return "";
  char buffer[kErrorTextBufferSize];
  std::snprintf(buffer, sizeof buffer, "%s (0x%x)", text.c_str(), code);
  return buffer;
}

void Print(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(std::FILE* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  // Flushed at once so that the dots of a stop watch appear while it waits.
  std::fflush(out);
}

// Everything the service's threads share for the life of the process.
struct Frame {
  explicit Frame(platform::Machine m) : machine(std::move(m)) {}
  platform::Machine machine;
  // Set only by the debug mode. It silences both the event-log errors and the status reports.
  bool debug = false;
  // The code of the last reported error. The service main passes it as the exit code of its final
  // Stopped report.
  std::uint32_t last_error = 0;
  AgentControl control;

  // The event log's error: "%s error: %d" and the caller's message (not in debug mode).
  void ReportError(const std::string& message, std::uint32_t error_code) {
    // In debug mode nothing is logged and last_error keeps its old value.
    if (debug) return;
    last_error = error_code;
    char first[128];
    std::snprintf(first, sizeof first, "%s error: %u", kServiceName, error_code);
    const platform::Status reported = platform::report_event(machine, platform::system_clock(), kEventSource,
                                                             platform::EventType::Error, 0, 0, {first, message});
    // A failed event report can only be shown on stderr.
    if (!reported) std::fprintf(stderr, "RavlinSvc: %s\n", reported.message().c_str());
  }

  // The stop request from the control handler or the console handler, with a registry
  // connection of its own (those run on threads of their own).
  void RequestStop() {
    // The owner holds this connection for the length of the stop request.
    const auto registry_owner = platform::registry_or_unavailable(machine.open_registry());
    platform::Registry& registry = *registry_owner;
    control.RequestStop(SettingsRegistry(registry));
  }
};

// Status reports to the service manager, with the check point counter.
class ServiceStatusReporter : public StatusReporter {
 public:
  explicit ServiceStatusReporter(Frame& frame) : frame_(frame) {}
  // Taken under the lock, because the control handler may report from its own thread while the
  // service main sets the handle.
  void SetHandle(platform::ServiceStatusHandle handle) {
    std::lock_guard lock(mutex_);
    handle_ = handle;
  }

  // The state is stored so that later ReportCurrent calls send it again.
  bool Report(AgentServiceState state, std::uint32_t exit_code, std::uint32_t wait_hint_ms) override {
    std::lock_guard lock(mutex_);
    state_ = state;
    return Send(exit_code, wait_hint_ms);
  }
  // The control handler's report of the state as it stands.
  bool ReportStopPending() { return Report(AgentServiceState::StopPending, 0, 0); }
  // Sends the stored state again with no exit code and no wait hint. For a pending state this
  // still advances the check point.
  bool ReportCurrent() {
    std::lock_guard lock(mutex_);
    return Send(0, 0);
  }

 private:
  bool Send(std::uint32_t exit_code, std::uint32_t wait_hint_ms) {
    // In debug mode no status is sent, and every report counts as sent.
    if (frame_.debug) return true;
    platform::ServiceStatus status;
    status.service_type = platform::kServiceWin32OwnProcess;
    status.current_state = static_cast<std::uint32_t>(ToPlatform(state_));
    // No stop control is accepted while the service is starting.
    status.controls_accepted = state_ == AgentServiceState::StartPending ? 0 : platform::kServiceAcceptStop;
    status.win32_exit_code = exit_code;
    status.service_specific_exit_code = 0;
    status.wait_hint = wait_hint_ms;
    const bool settled = state_ == AgentServiceState::Running || state_ == AgentServiceState::Stopped;
    // Pending reports carry the counter and advance it; Running and Stopped send 0 without
    // resetting it. For example, StartPending sends 1, StopPending sends 2, Stopped sends 0, and
    // the next pending report would send 3.
    status.check_point = settled ? 0 : check_point_++;
    const platform::ServiceResult result = platform::set_service_status(handle_, status);
    if (!result) {
      // The failure goes to the event log, which outside debug mode also sets last_error.
      frame_.ReportError("SetServiceStatus", result.error);
      return false;
    }
    return true;
  }
  static platform::ServiceState ToPlatform(AgentServiceState state) {
    switch (state) {
      case AgentServiceState::StartPending: return platform::ServiceState::StartPending;
      case AgentServiceState::Running: return platform::ServiceState::Running;
      case AgentServiceState::StopPending: return platform::ServiceState::StopPending;
      case AgentServiceState::Stopped: return platform::ServiceState::Stopped;
    }
    // Reached only for a value outside the four enumerators.
    return platform::ServiceState::Stopped;
  }

  Frame& frame_;
  platform::ServiceStatusHandle handle_;
  std::mutex mutex_;
  AgentServiceState state_ = AgentServiceState::StartPending;
  std::uint32_t check_point_ = 1;
};

// The receive loop with the installed agent's context: its own folder, the real host, real
// programs.
void RunAgent(Frame& frame, StatusReporter& reporter) {
  const auto registry_owner = platform::registry_or_unavailable(frame.machine.open_registry());
  platform::Registry& registry = *registry_owner;
  SettingsRegistry settings(registry);
  AgentLog log(platform::system_clock());
  SystemProgramStarter starter(platform::fs::executable_directory(), platform::system_clock());
  // "." is the current folder, which RunRavlinSvc may already have set from the settings before
  // the mode runs.
  AgentContext context{settings, log, SystemHostIdentity(), starter, platform::system_clock(), "."};
  RunReceiveLoop(context, frame.control, reporter, {frame.machine, true});
}

// The full path of this program as a service command line; quoted when it holds a blank, so
// that a folder such as "Program Files" cannot split it.
std::string ServiceCommandLine(const std::string& path) {
  // A blank or a tab needs quotes: "C:\Program Files\a.exe" comes back wrapped in double quotes,
  // while "C:\bin\a.exe" stays bare.
  if (path.find(' ') == std::string::npos && path.find('\t') == std::string::npos) return path;
  return "\"" + path + "\"";
}

void Install(Frame& frame, std::FILE* out) {
  const std::string path = platform::fs::executable_path();
  // The reason printed is errno's text as it stands at this point.
  if (path.empty()) {
    Print(out, "Unable to install %s - %s\n", kServiceDisplayName, std::strerror(errno));
    return;
  }
  platform::ServiceManager manager(frame.machine, platform::system_clock());
  platform::ServiceConfig config;
  config.display_name = kServiceDisplayName;
  config.command_line = ServiceCommandLine(path);
  config.start_type = platform::ServiceStartType::Automatic;
  // Runs under the LocalSystem account and starts automatically.
  config.account = "LocalSystem";
  config.description = kServiceDescription;
  const platform::ServiceResult created = manager.create_service(kServiceName, config);
  if (!created) {
    Print(out, "CreateService failed - %s\n", ErrorText(created.error).c_str());
    return;
  }
  Print(out, "%s installed.\n", kServiceDisplayName);
  manager.start_service(kServiceName);  // the result of this start is not reported
}

// The stop of "-remove" and "-pause"; true when the service was found.
bool StopService(platform::ServiceManager& manager, std::FILE* out) {
  const platform::ServiceResult opened = manager.open_service(kServiceName);
  if (!opened) {
    Print(out, "OpenService failed - %s\n", ErrorText(opened.error).c_str());
    return false;
  }
  platform::ServiceStatus status;
  // A failed stop control is taken to mean a service that is not running. The function still
  // returns true, so removal goes on.
  if (!manager.control_service(kServiceName, platform::kServiceControlStop, &status)) return true;  // not running
  Print(out, "Stopping %s.", kServiceDisplayName);
  // Polls once a second, at most kStopWatchSeconds times, and prints a dot for each second the
  // service is still StopPending. A failed query or any other state ends the wait early.
  for (int second = 0; second < kStopWatchSeconds; ++second) {
    platform::system_clock().sleep_ms(1000);
    if (!manager.query_status(kServiceName, status) || status.state() != platform::ServiceState::StopPending) break;
    Print(out, ".");
  }
  // A fresh query decides which of the two messages is printed.
  manager.query_status(kServiceName, status);
  if (status.state() == platform::ServiceState::Stopped) {
    Print(out, "\n%s stopped.\n", kServiceDisplayName);
  } else {
    Print(out, "\n%s failed to stop.\n", kServiceDisplayName);
  }
  return true;
}

void Remove(Frame& frame, std::FILE* out) {
  platform::ServiceManager manager(frame.machine, platform::system_clock());
  // Removal only needs the service to be found. A stop that fails to finish does not prevent the
  // delete.
  if (!StopService(manager, out)) return;
  const platform::ServiceResult deleted = manager.delete_service(kServiceName);
  if (deleted) {
    Print(out, "%s removed.\n", kServiceDisplayName);
  } else {
    Print(out, "DeleteService failed - %s\n", ErrorText(deleted.error).c_str());
  }
}

void Pause(Frame& frame, std::FILE* out) {
  platform::ServiceManager manager(frame.machine, platform::system_clock());
  // Pause is only a stop, and the service stays installed.
  StopService(manager, out);
}

void Resume(Frame& frame, std::FILE* out) {
  platform::ServiceManager manager(frame.machine, platform::system_clock());
  const platform::ServiceResult opened = manager.open_service(kServiceName);
  if (!opened) {
    Print(out, "OpenService failed - %s\n", ErrorText(opened.error).c_str());
    return;
  }
  platform::ServiceStatus status;
  // A service that is already running or starting needs nothing. When the query fails, the start
  // is still tried.
  if (manager.query_status(kServiceName, status)) {
    const auto state = status.state();
    if (state == platform::ServiceState::Running || state == platform::ServiceState::StartPending) return;
  }
  // The result of this start is not reported.
  manager.start_service(kServiceName);
}

void Debug(Frame& frame, std::FILE* out) {
  // Set first, so that no status report or event-log error goes out while the agent runs in the
  // console.
  frame.debug = true;
  Print(out, "Debugging %s.\n", kServiceDisplayName);
  // The interrupt handler runs on a thread of its own, which is why the stop goes through
  // RequestStop and its own registry connection.
  platform::ConsoleInterruptHandler interrupts([&] {
    Print(out, "Stopping %s.\n", kServiceDisplayName);
    frame.RequestStop();
  });
  if (!interrupts.active()) std::fprintf(stderr, "RavlinSvc: console interrupts cannot be caught; the program ends without clean-up on one\n");
  SilentStatusReporter reporter;
  RunAgent(frame, reporter);
}

void ServiceMode(const std::shared_ptr<Frame>& owner, std::FILE* out) {
  Frame& frame = *owner;
  // The usage lines are printed in service mode as well, before the dispatcher is called.
  Print(out, "%s -install          to install the service\n", kUsageName);
  Print(out, "%s -remove           to remove the service\n", kUsageName);
  Print(out, "%s -debug <params>   to run as a console app for debugging\n", kUsageName);
  Print(out, "\nStartServiceCtrlDispatcher being called.\n");
  Print(out, "This may take several seconds.  Please wait.\n");
  // The service main runs on a thread of its own that may outlive this call by a moment, so
  // what it shares with the handler is kept alive by both.
  const std::shared_ptr<Frame> shared = owner;
  // Created here and shared by the service main and its control handler.
  auto reporter = std::make_shared<ServiceStatusReporter>(frame);
  const platform::ServiceResult result =
      platform::run_service_dispatcher(kServiceName, [shared, reporter](const std::vector<std::string>&) {
        const platform::ServiceStatusHandle handle =
            platform::register_service_control_handler(kServiceName, [shared, reporter](std::uint32_t control) {
              // A stop first reports StopPending and then asks the loop to stop. The Stopped
              // report comes from the service main once RunAgent returns.
              if (control == platform::kServiceControlStop) {
                reporter->ReportStopPending();
                shared->RequestStop();
                return;
              }
              // Any other control is answered with the current state.
              reporter->ReportCurrent();
            });
        // Without a handle no status can be sent, so the service main returns at once.
        if (!handle.valid()) return;
        reporter->SetHandle(handle);
        // The first report is StartPending with a wait hint, and it carries check point 1.
        reporter->Report(AgentServiceState::StartPending, 0, kStartPendingWaitHintMs);
        RunAgent(*shared, *reporter);
        // last_error is 0 unless ReportError ran, for example on a failed status report.
        reporter->Report(AgentServiceState::Stopped, shared->last_error, 0);
      });
  // A dispatcher failure goes to the event log, since frame.debug is false in this mode.
  if (!result) frame.ReportError("StartServiceCtrlDispatcher failed.", result.error);
}

// Both "-" and "/" start a switch, and an empty argument is not one.
bool IsSwitch(const std::string& argument) { return !argument.empty() && (argument[0] == '-' || argument[0] == '/'); }

}  // namespace

FrameMode ModeOf(const std::vector<std::string>& arguments) {
  // With no arguments, or a first argument that is not a switch, the service mode is chosen.
  if (arguments.empty() || !IsSwitch(arguments.front())) return FrameMode::Service;
  std::string word = arguments.front().substr(1);
  // The match ignores case, so "/INSTALL" and "-Install" both select Install. An unknown switch
  // falls back to Service.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "install") return FrameMode::Install;
  if (word == "remove") return FrameMode::Remove;
  if (word == "pause") return FrameMode::Pause;
  if (word == "resume") return FrameMode::Resume;
  if (word == "debug") return FrameMode::Debug;
  return FrameMode::Service;
}

int RunRavlinSvc(const std::vector<std::string>& arguments, std::FILE* out) {
  auto machine = platform::Machine::from_environment();
  if (!machine) {
    std::fprintf(stderr, "RavlinSvc: no machine to run on: %s\n", machine.status().message().c_str());
    // Even this failure exits with 0.
    return 0;
  }
  // Shared so that ServiceMode can hand the frame to its callbacks.
  const auto owner = std::make_shared<Frame>(std::move(*machine));
  Frame& frame = *owner;
  {
    auto opened = frame.machine.open_registry();
    if (!opened) {
      std::fprintf(stderr, "RavlinSvc: the registry cannot be opened: %s\n", opened.status().message().c_str());
    }
    // The settings are used even when opening failed; the message above is the only sign of it.
    const auto registry_owner = platform::registry_or_unavailable(std::move(opened));
    platform::Registry& registry = *registry_owner;
    SettingsRegistry settings(registry);
    WriteServiceVersion(settings);

    auto trace = std::make_unique<CVmDbgOutA>(&registry);
    // A trace that cannot be opened is dropped, so every later use checks trace first.
    if (trace->Open(kTraceTag)) {
      trace->TraceWrite(kTraceLevelInfo, "%s -------------Log Start-------------\n", kTraceTag);
    } else {
      trace.reset();
    }
    // The reset option's mailer settings belong to the mailer settings file beside the programs.
    ApplySettingOptions(settings, arguments,
                        platform::fs::join(platform::fs::executable_directory(), protocol::kMailerIniName));
    const std::string folder = ConfiguredCurrentDirectory(settings);
    // A folder that cannot be made current is reported, and the run goes on in the old folder.
    if (!folder.empty() && !platform::fs::set_current_directory(folder)) {
      std::fprintf(stderr, "RavlinSvc: the folder \"%s\" cannot be made current\n", folder.c_str());
    }
    // In service mode the trace gets its end line and is closed here. With a switch it is closed
    // below without an end line.
    if ((arguments.empty() || !IsSwitch(arguments.front())) && trace) {
      trace->TraceWrite(kTraceLevelInfo, "%s ------------Log End------------\n\n", kTraceTag);
      trace->Close();
      trace.reset();
    }
    if (trace) trace->Close();
  }

  switch (ModeOf(arguments)) {
    case FrameMode::Install: Install(frame, out); break;
    case FrameMode::Remove: Remove(frame, out); break;
    case FrameMode::Pause: Pause(frame, out); break;
    case FrameMode::Resume: Resume(frame, out); break;
    case FrameMode::Debug: Debug(frame, out); break;
    case FrameMode::Service: ServiceMode(owner, out); break;
  }
  // Every path returns 0.
  return 0;
}

}  // namespace ravlin
