// The agent state query and the service's Start/Stop.
#include "agent_state.h"

#include <string>

#include "registry_values.h"

namespace zencfg {

// The service wins whenever its query answers. In that case StartPending counts as running and
// every other state as stopped. Otherwise the tray agent is looked at: a missing mutex or an
// unreadable Order leaves the state Down, an Order equal to kOrderStop gives Stopped, and any
// other Order gives Running.
AgentStatus query_agent_state(ServiceControl& services, NamedObjects& objects, const ravlin::SettingsRegistry& settings) {
  AgentStatus status;
  if (const auto state = services.query(kAgentServiceName)) {
    status.service_exists = true;
    const bool running = *state == ServiceState::Running || *state == ServiceState::StartPending;
    status.state = running ? AgentState::Running : AgentState::Stopped;
    return status;
  }
  if (!objects.exists(kTrayAgentMutex)) return status;
  std::string order;
  if (!settings.ReadString(registry_value::kOrder, kRegistryStringBuffer, order)) return status;
  status.state = order == kOrderStop ? AgentState::Stopped : AgentState::Running;
  return status;
}

void start_agent_service(ServiceControl& services) {
  const auto state = services.query(kAgentServiceName);
  if (!state) return;
  // A stop request sent while the service is already running or starting is ignored. A service in
  // any other state, including a paused one, gets a start request.
  if (*state == ServiceState::Running || *state == ServiceState::StartPending) return;
  services.start(kAgentServiceName);
}

void stop_agent_service(ServiceControl& services) {
  // The query only proves that the service can be opened. The stop control is sent whatever state
  // the service reports.
  if (!services.query(kAgentServiceName)) return;
  services.stop(kAgentServiceName);
}

}  // namespace zencfg
