// The installer's service actions (see service_control.h).
#include "service_control.h"

#include <cstdio>

#include "install_names.h"

namespace install {
namespace {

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

bool MachineServiceControl::create_or_open(const ServiceSpec& spec) {
  platform::ServiceConfig config;
  config.display_name = spec.display_name;
  config.command_line = spec.image;
  config.start_type = static_cast<platform::ServiceStartType>(spec.start);
  config.service_type = spec.type;
  platform::ServiceResult result = manager_.create_service(spec.name, config);
  if (result.error == platform::service_error::kServiceExists) return static_cast<bool>(manager_.open_service(spec.name));
  if (!result) {
    report("cannot create a service", result);
    return false;
  }
  const std::string key = std::string(kServicesKey) + "\\" + spec.name;
  constexpr auto root = platform::RootKey::LocalMachine;
  bool ok = registry_.set_dword(root, key, "ErrorControl", spec.error_control);
  if (!spec.group.empty()) ok = registry_.set_string(root, key, "Group", spec.group) && ok;
  if (spec.request_tag) ok = registry_.set_dword(root, key, "Tag", 1) && ok;
  if (!spec.depend_on_services.empty()) {
    ok = registry_.set_value(root, key, "DependOnService", multi_string(spec.depend_on_services)) && ok;
  }
  if (!spec.depend_on_groups.empty()) {
    ok = registry_.set_value(root, key, "DependOnGroup", multi_string(spec.depend_on_groups)) && ok;
  }
  if (!ok) std::fprintf(stderr, "install: the configuration of the service %s is incomplete\n", spec.name.c_str());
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

bool MachineServiceControl::remove(const std::string& name) { return static_cast<bool>(manager_.delete_service(name)); }

}  // namespace install
