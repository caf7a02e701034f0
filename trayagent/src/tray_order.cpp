// Obeying "Order" (see tray_order.h).
#include "tray_order.h"

#include <string>

#include "agent_settings.h"

namespace ravlin::tray {

// Reads "Order" on each call, and a missing value gives None. "Run" starts whichever worker is not
// running, and "Stop" stops whichever is running; either returns Resumed or Paused if anything
// changed, otherwise None, so repeated calls are harmless. "Down" shuts the workers down. Any
// other value is ignored.
OrderAction ObeyOrder(const SettingsRegistry& settings, AgentLog& log, TrayWorkers& workers) {
  std::string order;
  if (!settings.ReadString("Order", kSettingBufferSize, order)) return OrderAction::None;
  if (order == "Run") {
    OrderAction action = OrderAction::None;
    if (!workers.ReceiveRunning()) {
      workers.StartReceive();
      log.Write("Ravlin Resume.");
      // Set by either worker, so one resume and one log line are enough for Resumed.
      action = OrderAction::Resumed;
    }
    if (!workers.DiscoveryRunning()) {
      workers.StartDiscovery();
      log.Write("RavlinDS Resume.");
      action = OrderAction::Resumed;
    }
    return action;
  }
  if (order == "Stop") {
    OrderAction action = OrderAction::None;
    if (workers.ReceiveRunning()) {
      workers.StopReceive();
      log.Write("Ravlin Pause.");
      action = OrderAction::Paused;
    }
    if (workers.DiscoveryRunning()) {
      workers.StopDiscovery();
      log.Write("RavlinDS Pause.");
      action = OrderAction::Paused;
    }
    return action;
  }
  if (order == "Down") {
    workers.ShutDown();
    return OrderAction::ShutDown;
  }
  return OrderAction::None;
}

}  // namespace ravlin::tray
