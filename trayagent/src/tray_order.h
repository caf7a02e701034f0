#pragma once
// Every ten seconds the tray agent reads "Order" and obeys it: "Run" starts the receive and the
// discovery thread where they are stopped, "Stop" stops them (the program stays in the tray),
// "Down" ends the program; anything else does nothing.
#include <cstdint>

#include "agent/settings_registry.h"
#include "agent_log.h"

namespace ravlin::tray {

inline constexpr std::int64_t kOrderTimerMs = 10000;

// The two worker threads and the program's end, as the window drives them.
class TrayWorkers {
 public:
  virtual ~TrayWorkers() = default;
  virtual bool ReceiveRunning() const = 0;
  virtual bool DiscoveryRunning() const = 0;
  virtual void StartReceive() = 0;
  virtual void StopReceive() = 0;  // clears the flag and waits for the thread's end
  virtual void StartDiscovery() = 0;
  virtual void StopDiscovery() = 0;
  virtual void ShutDown() = 0;
};

enum class OrderAction { None, Resumed, Paused, ShutDown };

OrderAction ObeyOrder(const SettingsRegistry& settings, AgentLog& log, TrayWorkers& workers);

}  // namespace ravlin::tray
