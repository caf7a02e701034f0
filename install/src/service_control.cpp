// The installer's service actions (see service_control.h).
#include "service_control.h"

#include <cstdio>

#include "install_names.h"
#include "platform/clock.h"

namespace install {
namespace {

// How often a removal looks whether a service marked for deletion is gone (real time).
constexpr std::int64_t kRemovalPollMs = 50;

constexpr auto kMultiString = static_cast<platform::ValueType>(7);  // REG_MULTI_SZ

platform::RegistryValue multi_string(const std::vector<std::string>& items) {
  platform::RegistryValue value;
  value.type = kMultiString;
  for (const std::string& item : items) value.data += item + '\0';
  value.data.push_back('\0');
  return value;
}

void report(const char* what, const platform::ServiceResult& result) {
  std::fprintf(stderr, "install: %s: %s (error %u)\n", what, result.message.c_str(), result.error);
}

}  // namespace

bool MachineServiceControl::create_or_open(const ServiceDefinition& service) {
  platform::ServiceConfig config;
  config.display_name = service.display_name;
  config.command_line = service.image;
  config.start_type = static_cast<platform::ServiceStartType>(service.start);
  config.service_type = service.type;
  platform::ServiceResult result = manager_.create_service(service.name, config);
  if (result.error == platform::service_error::kServiceExists) return static_cast<bool>(manager_.open_service(service.name));
  if (!result) {
    report("cannot create a service", result);
    return false;
  }
  const std::string key = std::string(kServicesKey) + "\\" + service.name;
  constexpr auto root = platform::RootKey::LocalMachine;
  bool ok = registry_.set_dword(root, key, "ErrorControl", service.error_control);
  if (!service.group.empty()) ok = registry_.set_string(root, key, "Group", service.group) && ok;
  if (service.request_tag) ok = registry_.set_dword(root, key, "Tag", 1) && ok;
  if (!service.depend_on_services.empty()) {
    ok = registry_.set_value(root, key, "DependOnService", multi_string(service.depend_on_services)) && ok;
  }
  if (!service.depend_on_groups.empty()) {
    ok = registry_.set_value(root, key, "DependOnGroup", multi_string(service.depend_on_groups)) && ok;
  }
  if (!ok) std::fprintf(stderr, "install: the configuration of the service %s is incomplete\n", service.name.c_str());
  return true;
}

bool MachineServiceControl::exists(const std::string& name) { return static_cast<bool>(manager_.open_service(name)); }

StartOutcome MachineServiceControl::start(const std::string& name) {
  const platform::ServiceResult result = manager_.start_service(name);
  if (result) return StartOutcome::Started;
  if (result.error == platform::service_error::kServiceAlreadyRunning) return StartOutcome::AlreadyRunning;
  report("cannot start a service", result);
  return StartOutcome::Failed;
}

bool MachineServiceControl::stop(const std::string& name) {
  const platform::ServiceResult result = manager_.control_service(name, platform::kServiceControlStop);
  if (!result) return false;
  manager_.wait_for_state(name, platform::ServiceState::Stopped, platform::kServiceRequestTimeoutMs);
  return true;
}

// A service that still runs is only marked for deletion and goes when its program has ended;
// the removal waits for that (within the service manager's bound), so that a service of the
// same name can be created again at once and nothing is left behind a rollback.
bool MachineServiceControl::remove(const std::string& name) {
  return manager_.delete_service(name) && wait_until_gone(name);
}

bool MachineServiceControl::wait_until_gone(const std::string& name) {
  // Real time, as every bound of the service manager: the service's program takes as long as it
  // takes to end, whatever the time scale or the machine clock's rate.
  platform::Clock& clock = platform::system_clock();
  std::int64_t waited_ms = 0;
  while (manager_.open_service(name)) {
    if (waited_ms > platform::kServiceRequestTimeoutMs) {
      std::fprintf(stderr, "install: the service %s is marked for deletion but still there\n", name.c_str());
      return false;
    }
    clock.sleep_ms(kRemovalPollMs * platform::time_scale());  // the clock divides its sleeps by the scale
    waited_ms += kRemovalPollMs;
  }
  return true;
}

}  // namespace install
