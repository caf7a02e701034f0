#pragma once
// The service manager of the emulated machine, shaped like the Windows service control manager.
//
// Controller side (installer, settings program, zmachine, "kalvi /R"): ServiceManager creates,
// opens, starts, controls, queries and deletes services. A service's configuration lives in the
// registry under SYSTEM\CurrentControlSet\Services\<name> (HKEY_LOCAL_MACHINE), where Windows
// keeps it: "ImagePath", "DisplayName", "Start", "Type", "ErrorControl", "ObjectName",
// "Description".
//
// Service side (sundrel, RavlinSvc): the program hands its service main to
// run_service_dispatcher(); the service main registers a control handler and reports its states
// with set_service_status(). The control handler runs on the dispatcher's thread (the thread
// that called run_service_dispatcher), the service main on a thread of its own, as on Windows.
//
// A started service is a detached process of its own session, watched by the machine's service
// host: controls travel to it over a per-service control channel; when the service has stopped
// (or its program ended in any way) every process it left behind is ended, so no orphan remains.
// Failures come back as Windows error codes with a one-line message; nothing here prints.
#include "platform/export.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class Clock;
class Machine;
class MachineContext;

enum class ServiceState : std::uint32_t {
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
  ContinuePending = 5,
  PausePending = 6,
  Paused = 7,
};

enum class ServiceStartType : std::uint32_t { Boot = 0, System = 1, Automatic = 2, Demand = 3, Disabled = 4 };

inline constexpr std::uint32_t kServiceKernelDriver = 0x1;
inline constexpr std::uint32_t kServiceFileSystemDriver = 0x2;
inline constexpr std::uint32_t kServiceWin32OwnProcess = 0x10;

// Control codes.
inline constexpr std::uint32_t kServiceControlStop = 1;
inline constexpr std::uint32_t kServiceControlPause = 2;
inline constexpr std::uint32_t kServiceControlContinue = 3;
inline constexpr std::uint32_t kServiceControlInterrogate = 4;
inline constexpr std::uint32_t kServiceControlShutdown = 5;
inline constexpr std::uint32_t kFirstUserControl = 128;  // codes 128-255 are the service's own
inline constexpr std::uint32_t kLastUserControl = 255;

// Controls a service accepts (ServiceStatus::controls_accepted).
inline constexpr std::uint32_t kServiceAcceptStop = 0x1;
inline constexpr std::uint32_t kServiceAcceptPauseContinue = 0x2;
inline constexpr std::uint32_t kServiceAcceptShutdown = 0x4;

// Error codes, with the numbers Windows gives them.
namespace service_error {
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kInvalidName = 123;
inline constexpr std::uint32_t kInvalidServiceControl = 1052;
inline constexpr std::uint32_t kServiceRequestTimeout = 1053;
inline constexpr std::uint32_t kServiceAlreadyRunning = 1056;
inline constexpr std::uint32_t kServiceDisabled = 1058;
inline constexpr std::uint32_t kServiceDoesNotExist = 1060;
inline constexpr std::uint32_t kServiceCannotAcceptControl = 1061;
inline constexpr std::uint32_t kServiceNotActive = 1062;
inline constexpr std::uint32_t kFailedServiceControllerConnect = 1063;
inline constexpr std::uint32_t kServiceSpecificError = 1066;
inline constexpr std::uint32_t kProcessAborted = 1067;
inline constexpr std::uint32_t kServiceMarkedForDelete = 1072;
inline constexpr std::uint32_t kServiceExists = 1073;
}  // namespace service_error

// The text Windows gives an error code of the service manager ("The specified service does not
// exist as an installed service."); "Error <n>." for others.
ZENTARI_PLATFORM_API std::string service_error_text(std::uint32_t code);

// The result of a service manager call: 0 or an error code above, with a one-line message that
// names the service.
struct ServiceResult {
  std::uint32_t error = service_error::kSuccess;
  std::string message;
  bool ok() const { return error == service_error::kSuccess; }
  explicit operator bool() const { return ok(); }
};

struct ServiceStatus {
  std::uint32_t service_type = kServiceWin32OwnProcess;
  // Kept as a number: a service may report a value that is no state, which is refused.
  std::uint32_t current_state = static_cast<std::uint32_t>(ServiceState::Stopped);
  std::uint32_t controls_accepted = 0;
  std::uint32_t win32_exit_code = 0;
  std::uint32_t service_specific_exit_code = 0;
  std::uint32_t check_point = 0;
  std::uint32_t wait_hint = 0;
  int process_id = 0;  // filled by queries; 0 when no program runs

  ServiceState state() const { return static_cast<ServiceState>(current_state); }
};

// "STOPPED", "START_PENDING", ... as the administrator's tools show them; "UNKNOWN(<n>)" else.
ZENTARI_PLATFORM_API std::string service_state_name(std::uint32_t state);

struct ServiceConfig {
  std::string display_name;  // empty: the service name
  std::string command_line;  // "ImagePath": the program and its arguments, a Windows command line
  ServiceStartType start_type = ServiceStartType::Demand;
  std::uint32_t service_type = kServiceWin32OwnProcess;
  std::string account = "LocalSystem";  // "ObjectName"; recorded, not used
  std::string description;
};

// How long a start or a control may take before the caller gets kServiceRequestTimeout, as on
// Windows. Real time: it bounds how long a service may take to answer, which the machine clock's
// rate and ZENTARI_TIME_SCALE do not shorten; every wait of the service manager is real time.
inline constexpr std::int64_t kServiceRequestTimeoutMs = 30000;
// The longest service name and display name.
inline constexpr std::size_t kMaxServiceNameChars = 256;

class ZENTARI_PLATFORM_API ServiceManager {
 public:
  ServiceManager(const Machine& machine, Clock& clock);
  // The same, with the services' configuration (their keys in the registry) reached through
  // `records`, which must outlive the manager: a test can hand it a registry that fails.
  ServiceManager(const Machine& machine, const MachineContext& records, Clock& clock);

  // Registers a new service. kServiceExists when the name is taken, kInvalidName for an empty
  // name or one with '/' or '\', kInvalidParameter for an empty command line.
  ServiceResult create_service(const std::string& name, const ServiceConfig& config);
  // Whether the service is installed (OpenService): kServiceDoesNotExist otherwise.
  ServiceResult open_service(const std::string& name);
  ServiceResult query_config(const std::string& name, ServiceConfig& config);
  // Replaces the configuration (ChangeServiceConfig) of an installed service.
  ServiceResult change_config(const std::string& name, const ServiceConfig& config);
  // Removes the service. A running service is marked for deletion and removed when it stops.
  ServiceResult delete_service(const std::string& name);
  // Names of the installed services, sorted without regard to case.
  std::vector<std::string> service_names();

  // Starts the service's program and returns once its dispatcher has connected (the service is
  // then at least start-pending). `arguments` reach the service main after the service name.
  // kServiceAlreadyRunning, kServiceDisabled, kFileNotFound (no such program),
  // kServiceRequestTimeout (the program never connected or ended first).
  ServiceResult start_service(const std::string& name, const std::vector<std::string>& arguments = {});
  // Sends a control code (stop, pause, continue, interrogate, 128-255) and returns the status
  // after the service's handler ran. kServiceNotActive when it does not run,
  // kServiceCannotAcceptControl while it is start- or stop-pending, kInvalidServiceControl for a
  // control its status does not accept, kInvalidParameter for codes that are no control.
  ServiceResult control_service(const std::string& name, std::uint32_t control, ServiceStatus* status = nullptr);
  ServiceResult query_status(const std::string& name, ServiceStatus& status);
  // Waits until the service's state is `state`, at most timeout_ms of real time.
  ServiceResult wait_for_state(const std::string& name, ServiceState state, std::int64_t timeout_ms,
                               ServiceStatus* status = nullptr);

  struct BootResult {
    std::string name;
    ServiceResult result;
  };
  // Starts every automatic service that is not running, in name order (the machine's boot).
  std::vector<BootResult> start_automatic_services();

 private:
  const Machine& machine_;
  const MachineContext& records_;
  Clock& clock_;
};

// --- the service program's side ---

// Called with the arguments of the start: the service name first, then the start's arguments.
using ServiceMainFunction = std::function<void(const std::vector<std::string>& arguments)>;
// Called on the dispatcher's thread for every control code delivered to the service.
using ServiceControlHandler = std::function<void(std::uint32_t control)>;

// Connects this process to the service manager, runs `service_main` on a new thread and the
// control handler on this thread, and returns once the service has reported stopped (or the
// service manager went away). kFailedServiceControllerConnect when this process was not started
// by the service manager (started by hand, for example).
ZENTARI_PLATFORM_API ServiceResult run_service_dispatcher(const std::string& service_name, ServiceMainFunction service_main);

class ServiceStatusHandle {
 public:
  ServiceStatusHandle() = default;
  bool valid() const { return valid_; }

 private:
  friend ServiceStatusHandle register_service_control_handler(const std::string&, ServiceControlHandler);
  bool valid_ = false;
};

// Registers the handler for the service of this process; an invalid handle (and nothing
// registered) when the process runs no dispatcher.
ZENTARI_PLATFORM_API ServiceStatusHandle register_service_control_handler(const std::string& service_name, ServiceControlHandler handler);
// Reports the service's status. Refused (kInvalidParameter) for a state that is no state or an
// invalid handle, kFailedServiceControllerConnect when the service manager is gone. Reporting
// Stopped lets run_service_dispatcher return.
ZENTARI_PLATFORM_API ServiceResult set_service_status(const ServiceStatusHandle& handle, const ServiceStatus& status);

}  // namespace platform
