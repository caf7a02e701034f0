#pragma once
// The tray agent's two worker threads: the receive thread on the command port and the discovery
// thread on the discovery port. Each runs while its flag is set; the window thread starts and
// stops them and waits for their end. A stop is noticed at once: each thread also watches a stop
// event beside its socket.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "agent_context.h"
#include "agent_control.h"
#include "discovery.h"
#include "tray_startup.h"
#include "tray_commands.h"
#include "tray_order.h"

namespace ravlin::tray {

// The tray agent's discovery: a random wait of up to 255 ms, its own version, answers only to the
// server it knows, and a receive error ends the thread.
inline constexpr DiscoveryVariant kTrayDiscovery{0xFF, kTrayIdentityVersion, true, true};

class TrayThreads : public TrayWorkers {
 public:
  // `port_changed` is called on the receive thread when "ZAGENTSET:" moved the port; the window
  // then restarts the receive thread (RestartReceive) from its own thread. `shut_down` ends the
  // program ("Order" = "Down").
  TrayThreads(AgentContext& context, Resolver resolve, std::function<void()> port_changed,
              std::function<void()> shut_down);
  ~TrayThreads() override;
  TrayThreads(const TrayThreads&) = delete;
  TrayThreads& operator=(const TrayThreads&) = delete;

  bool ReceiveRunning() const override { return receive_.run.load(); }
  bool DiscoveryRunning() const override { return discovery_.discovery.load(); }
  void StartReceive() override;
  void StopReceive() override;
  void StartDiscovery() override;
  void StopDiscovery() override;
  void ShutDown() override { shut_down_(); }
  // Clears the receive thread's flag, waits for its end and starts it again (on the port the
  // settings now name).
  void RestartReceive();

  // The port the receive thread listens on (0 when it does not), for tests and messages.
  std::uint16_t ReceivePort() const { return receive_.command_port.load(); }

 private:
  void ReceiveMain();

  AgentContext& context_;
  Resolver resolve_;
  std::function<void()> port_changed_;
  std::function<void()> shut_down_;
  AgentControl receive_;    // run flag, stop event, bound port
  AgentControl discovery_;  // discovery flag, stop event
  std::thread receive_thread_;
  std::thread discovery_thread_;
};

}  // namespace ravlin::tray
