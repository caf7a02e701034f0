// The controller side of the service manager: configuration in the registry, starts through the
// machine's service host, controls over the service's endpoint, status from the host's record.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "service_host_launch.h"
#include "service_records.h"

namespace platform {
namespace {

using namespace service_records;
namespace err = service_error;

// Interval between reads of the status record while start, stop and wait loops poll.
constexpr std::int64_t kStatusPollMs = 10;
constexpr RootKey kRoot = RootKey::LocalMachine;

// Names go into service_key and status_path, so empty names, overlong names and names containing
// path separators are refused.
bool valid_name(const std::string& name) {
  return !name.empty() && name.size() <= kMaxServiceNameChars && name.find_first_of("/\\") == std::string::npos;
}

// The service manager's waits bound how long a service takes to answer: real time, whatever the
// machine clock's rate.
class RealDeadline {
 public:
  // Measured with steady_clock rather than the manager's Clock, so a sped-up machine clock does
  // not shorten these waits.
  explicit RealDeadline(std::int64_t ms) : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
  bool passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

void pause_between_polls() { std::this_thread::sleep_for(std::chrono::milliseconds(kStatusPollMs)); }

// A missing record file gives nullopt; otherwise decode_record's result is returned as it is.
std::optional<StatusRecord> read_record(const Machine& machine, const std::string& name) {
  std::optional<std::string> text = fs::read_file(status_path(machine, name));
  if (!text) return std::nullopt;
  return decode_record(*text);
}

// A service's host counts as running exactly while its named mutex exists.
bool host_running(const Machine& machine, const std::string& name) {
  return NamedMutex::exists(machine, host_mutex_name(name));
}

// Combines monotonic time, a process-wide counter, the low 16 bits of the counter's address and
// Unix time. Two starts in the same millisecond in one process still differ by the counter.
// start_service compares this token with the record's to recognise its own host.
std::string new_token(Clock& clock) {
  static std::atomic<unsigned> counter{0};
  return std::to_string(clock.monotonic_ms()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
         std::to_string(reinterpret_cast<std::uintptr_t>(&counter) & 0xffff) + "-" +
         std::to_string(static_cast<long long>(clock.unix_now()));
}

// Writes the whole configuration; the first write that fails says why.
Status write_config(Registry& registry, const std::string& key, const std::string& name, const ServiceConfig& config) {
  // An empty display name falls back to the service name, and ErrorControl is always written as 1.
  // Writing stops at the first failure, leaving the values before it in place.
  Status written =
      registry.set_string(kRoot, key, "DisplayName", config.display_name.empty() ? name : config.display_name);
  if (written) written = registry.set_string(kRoot, key, "ImagePath", config.command_line);
  if (written) written = registry.set_dword(kRoot, key, "Start", static_cast<std::uint32_t>(config.start_type));
  if (written) written = registry.set_dword(kRoot, key, "Type", config.service_type);
  if (written) written = registry.set_dword(kRoot, key, "ErrorControl", 1);
  if (written) written = registry.set_string(kRoot, key, "ObjectName", config.account);
  if (!written) return written;
  // An empty description removes the value. A value that is already missing counts as success, so
  // clearing it twice does not fail.
  if (config.description.empty()) {
    Status removed = registry.delete_value(kRoot, key, "Description");
    return removed.code() == Status::Code::NotFound ? Status() : removed;
  }
  return registry.set_string(kRoot, key, "Description", config.description);
}

}  // namespace

// The machine serves as its own records context.
ServiceManager::ServiceManager(const Machine& machine, Clock& clock) : ServiceManager(machine, machine, clock) {}

// records_ supplies the registry that holds configuration; machine_ supplies status files, host
// mutexes, endpoints and the host launch.
ServiceManager::ServiceManager(const Machine& machine, const MachineContext& records, Clock& clock)
    : machine_(machine), records_(records), clock_(clock) {}

ServiceResult ServiceManager::create_service(const std::string& name, const ServiceConfig& config) {
  if (!valid_name(name)) return failure(err::kInvalidName, name);
  if (config.command_line.empty()) return failure(err::kInvalidParameter, name, "no program given");
  auto opened = records_.open_registry();
  if (!opened) return failure(err::kAccessDenied, name, opened.status().message());
  Registry& registry = **opened;
  const std::string key = service_key(name);
  // If key_exists fails for any reason, including NotFound, the code falls through, and create_key
  // has the final say on whether the key is new.
  if (registry.key_exists(kRoot, key)) return failure(err::kServiceExists, name);
  Result<bool> created = registry.create_key(kRoot, key);
  if (!created) return failure(err::kAccessDenied, name, created.status().message());
  // create_key reports false when the key is already there, for example when another caller
  // created it after the check above.
  if (!*created) return failure(err::kServiceExists, name);
  // On a failed write, the newly created key stays with whatever values were already written.
  if (Status written = write_config(registry, key, name, config); !written) {
    return failure(err::kAccessDenied, name, written.message());
  }
  return {};
}

// An invalid name is reported as a service that does not exist. Only NotFound means missing; any
// other registry error is reported as access denied.
ServiceResult ServiceManager::open_service(const std::string& name) {
  if (!valid_name(name)) return failure(err::kServiceDoesNotExist, name);
  auto registry = records_.open_registry();
  if (!registry) return failure(err::kAccessDenied, name, registry.status().message());
  Status exists = (*registry)->key_exists(kRoot, service_key(name));
  if (exists.code() == Status::Code::NotFound) return failure(err::kServiceDoesNotExist, name);
  if (!exists) return failure(err::kAccessDenied, name, exists.message());
  return {};
}

// Missing or malformed values fall back to empty strings, the own-process type and demand start. A
// Start value above 4 reads as Disabled, so 7 gives Disabled.
ServiceResult ServiceManager::query_config(const std::string& name, ServiceConfig& config) {
  if (ServiceResult opened = open_service(name); !opened) return opened;
  auto opened = records_.open_registry();
  if (!opened) return failure(err::kAccessDenied, name, opened.status().message());
  Registry& registry = **opened;
  const std::string key = service_key(name);
  auto text = [&](const char* value) {
    auto found = registry.get_value(kRoot, key, value);
    return found ? found->as_string() : std::string();
  };
  auto number = [&](const char* value, std::uint32_t fallback) {
    auto found = registry.get_value(kRoot, key, value);
    auto dword = found ? found->as_dword() : std::nullopt;
    return dword.value_or(fallback);
  };
  config.display_name = text("DisplayName");
  config.command_line = text("ImagePath");
  config.account = text("ObjectName");
  config.description = text("Description");
  config.service_type = number("Type", kServiceWin32OwnProcess);
  std::uint32_t start = number("Start", static_cast<std::uint32_t>(ServiceStartType::Demand));
  config.start_type = start <= 4 ? static_cast<ServiceStartType>(start) : ServiceStartType::Disabled;
  return {};
}

// Rewrites the whole configuration, with the same rule as create_service that a command line is
// required.
ServiceResult ServiceManager::change_config(const std::string& name, const ServiceConfig& config) {
  if (ServiceResult opened = open_service(name); !opened) return opened;
  if (config.command_line.empty()) return failure(err::kInvalidParameter, name, "no program given");
  auto registry = records_.open_registry();
  if (!registry) return failure(err::kAccessDenied, name, registry.status().message());
  if (Status written = write_config(**registry, service_key(name), name, config); !written) {
    return failure(err::kAccessDenied, name, written.message());
  }
  return {};
}

// While the host runs, only the delete flag is set and the key is kept. A second delete while the
// flag is present fails with MarkedForDelete, as does start_service.
ServiceResult ServiceManager::delete_service(const std::string& name) {
  if (ServiceResult opened = open_service(name); !opened) return opened;
  auto opened = records_.open_registry();
  if (!opened) return failure(err::kAccessDenied, name, opened.status().message());
  Registry& registry = **opened;
  const std::string key = service_key(name);
  if (registry.get_value(kRoot, key, kDeleteFlagValue)) return failure(err::kServiceMarkedForDelete, name);
  if (host_running(machine_, name)) {
    if (Status marked = registry.set_dword(kRoot, key, kDeleteFlagValue, 1); !marked) {
      return failure(err::kAccessDenied, name, marked.message());
    }
    // The host may have ended between the two looks; then nobody else will remove the key.
    if (host_running(machine_, name)) return {};
  }
  // Reached when no host was running, or when it ended after the flag was set. The status record
  // file is removed as well, and a failure there is ignored.
  if (Status deleted = registry.delete_key(kRoot, key); !deleted) {
    return failure(err::kAccessDenied, name, deleted.message());
  }
  fs::remove_file(status_path(machine_, name));
  return {};
}

// Any registry failure gives an empty list, so an unreadable registry looks the same as one with
// no services.
std::vector<std::string> ServiceManager::service_names() {
  auto registry = records_.open_registry();
  if (!registry) return {};
  auto names = (*registry)->sub_keys(kRoot, kServicesKey);
  return names ? std::move(*names) : std::vector<std::string>();
}

// The steps run in order: config, delete-flag and disabled checks; waiting out a stopping host;
// argument and folder checks; the launch; then polling for a record carrying this start's token.
ServiceResult ServiceManager::start_service(const std::string& name, const std::vector<std::string>& arguments) {
  ServiceConfig config;
  if (ServiceResult found = query_config(name, config); !found) return found;
  auto registry = records_.open_registry();
  if (!registry) return failure(err::kAccessDenied, name, registry.status().message());
  if ((*registry)->get_value(kRoot, service_key(name), kDeleteFlagValue)) {
    return failure(err::kServiceMarkedForDelete, name);
  }
  if (config.start_type == ServiceStartType::Disabled) return failure(err::kServiceDisabled, name);
  // A host that has recorded the stop is only ending; give it the time to go.
  const RealDeadline ending_bound(kServiceRequestTimeoutMs);
  // A running host whose record already says Stopped gets up to kServiceRequestTimeoutMs to exit.
  // Any other running host, or one still present after that bound, means the service is already
  // running.
  while (host_running(machine_, name)) {
    std::optional<StatusRecord> record = read_record(machine_, name);
    bool ending = record && record->status.state() == ServiceState::Stopped;
    if (!ending || ending_bound.passed()) return failure(err::kServiceAlreadyRunning, name);
    pause_between_polls();
  }
  std::string message;
  // Arguments that encode_arguments rejects fail here, before any host is launched.
  if (!encode_arguments(arguments, message))
    return failure(err::kInvalidParameter, name, "a start argument holds a line break or a TAB, or they are too long");
  if (!fs::make_directories(services_directory(machine_)))
    return failure(err::kAccessDenied, name, "cannot create " + services_directory(machine_));

  const std::string token = new_token(clock_);
  if (ServiceResult launched = launch_service_host(machine_, name, token, arguments); !launched) return launched;

  // Records with another token, left by an earlier host, are ignored. Success comes once the
  // record says connected. A Stopped record fails with its exit code, or with a timeout when that
  // code is 0.
  const RealDeadline start_bound(kServiceRequestTimeoutMs);
  while (!start_bound.passed()) {
    std::optional<StatusRecord> record = read_record(machine_, name);
    if (record && record->token == token) {
      if (record->connected) return {};
      if (record->status.state() == ServiceState::Stopped) {
        std::uint32_t code = record->status.win32_exit_code;
        return failure(code != 0 ? code : err::kServiceRequestTimeout, name);
      }
    }
    pause_between_polls();
  }
  return failure(err::kServiceRequestTimeout, name);
}

// The record is trusted only while the host runs. A running host without a record yet reads as
// StartPending. Without a host, the result is a default ServiceStatus carrying over only the two
// exit codes.
ServiceResult ServiceManager::query_status(const std::string& name, ServiceStatus& status) {
  if (ServiceResult opened = open_service(name); !opened) return opened;
  std::optional<StatusRecord> record = read_record(machine_, name);
  if (host_running(machine_, name)) {
    if (record) {
      status = record->status;
    } else {
      status = ServiceStatus{};
      status.current_state = static_cast<std::uint32_t>(ServiceState::StartPending);
    }
    return {};
  }
  status = ServiceStatus{};
  if (record) {
    status.win32_exit_code = record->status.win32_exit_code;
    status.service_specific_exit_code = record->status.service_specific_exit_code;
  }
  return {};
}

// The control is checked against the current status before the host is contacted; on refusal,
// *status receives that current status.
ServiceResult ServiceManager::control_service(const std::string& name, std::uint32_t control, ServiceStatus* status) {
  ServiceStatus current;
  if (ServiceResult queried = query_status(name, current); !queried) return queried;
  if (std::uint32_t admissible = control_admissible(current, control); admissible != err::kSuccess) {
    if (status != nullptr) *status = current;
    return failure(admissible, name);
  }
  Result<std::string> reply =
      call_endpoint(machine_, endpoint_name(name), "C " + std::to_string(control), kServiceRequestTimeoutMs);
  if (!reply) {
    // A failed call means the service is not active when the host is gone, and a timeout
    // otherwise.
    if (!host_running(machine_, name)) return failure(err::kServiceNotActive, name);
    return failure(err::kServiceRequestTimeout, name);
  }
  // "R <error> <status>"
  std::uint32_t code = err::kServiceRequestTimeout;
  std::optional<ServiceStatus> reported;
  // A reply that is not "R <error> <status>", or whose error is not a number, leaves the timeout
  // code. "R 0 <status>" gives success. *status is updated whenever the status part decodes, even
  // when the code is an error.
  if (reply->size() > 2 && reply->compare(0, 2, "R ") == 0) {
    std::size_t blank = reply->find(' ', 2);
    if (blank != std::string::npos) {
      try {
        code = static_cast<std::uint32_t>(std::stoul(reply->substr(2, blank - 2)));
      } catch (...) {
        code = err::kServiceRequestTimeout;
      }
      reported = decode_status(reply->substr(blank + 1));
    }
  }
  if (status != nullptr && reported) *status = *reported;
  if (code != err::kSuccess) return failure(code, name);
  return {};
}

ServiceResult ServiceManager::wait_for_state(const std::string& name, ServiceState state, std::int64_t timeout_ms,
                                             ServiceStatus* status) {
  // The state is checked before the deadline, so a state reached at the last poll still succeeds.
  // *status holds the last status seen in every outcome, and a failed query ends the wait at once.
  const RealDeadline bound(timeout_ms);
  for (;;) {
    ServiceStatus current;
    if (ServiceResult queried = query_status(name, current); !queried) return queried;
    if (status != nullptr) *status = current;
    if (current.state() == state) return {};
    if (bound.passed())
      return failure(err::kServiceRequestTimeout, name,
                     "still " + service_state_name(current.current_state) + ", not " +
                         service_state_name(static_cast<std::uint32_t>(state)));
    pause_between_polls();
  }
}

// Starts only services whose config reads, whose start type is automatic, that are not drivers and
// that have no running host. Each start's result is collected, in service_names order, and one
// failure does not stop the rest.
std::vector<ServiceManager::BootResult> ServiceManager::start_automatic_services() {
  std::vector<BootResult> results;
  for (const std::string& name : service_names()) {
    ServiceConfig config;
    if (!query_config(name, config) || config.start_type != ServiceStartType::Automatic) continue;
    // A driver's image is loaded by the system itself, not run as a program: this machine has
    // nothing to start for it.
    if ((config.service_type & (kServiceKernelDriver | kServiceFileSystemDriver)) != 0) continue;
    if (host_running(machine_, name)) continue;
    results.push_back({name, start_service(name)});
  }
  return results;
}

}  // namespace platform
