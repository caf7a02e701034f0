#pragma once
// The agent's state as the main dialog shows it, and the Start/Stop of its service. The agent is
// either the service "ZNTA_Agent" or the older tray agent, which only announces itself by its
// mutex and reads the "Order" value.
#include "agent/settings_registry.h"
#include "machine_seams.h"

namespace zencfg {

inline constexpr const char* kAgentServiceName = "ZNTA_Agent";
inline constexpr const char* kTrayAgentMutex = "RavlinMutex";

enum class AgentState { Down = 0, Running = 1, Stopped = 2 };

struct AgentStatus {
  AgentState state = AgentState::Down;
  bool service_exists = false;
};

AgentStatus query_agent_state(ServiceControl& services, NamedObjects& objects, const ravlin::SettingsRegistry& settings);

// Starts the service unless it already runs or is starting; nothing when it cannot be opened.
void start_agent_service(ServiceControl& services);
// Sends the service the stop control; nothing when it cannot be opened.
void stop_agent_service(ServiceControl& services);

}  // namespace zencfg
