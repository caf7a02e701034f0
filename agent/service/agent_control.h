#pragma once
// What the stop request shares with the receive loop and the discovery thread: two flags, a
// manual-reset stop event, and the agent's named mutex, released once by whichever of the stop
// request and the loop's clean-up comes first. The loops wait on the stop event beside their
// sockets, so a stop is noticed at once.
#include <atomic>
#include <mutex>
#include <optional>

#include "agent/settings_registry.h"
#include "platform/named_mutex.h"
#include "platform/udp.h"

namespace ravlin {

inline constexpr const char* kAgentMutexName = "RavlinMutex";

class AgentControl {
 public:
  std::atomic<bool> run{false};
  std::atomic<bool> discovery{false};
  platform::net::StopEvent stop;
  // The port the command socket is bound to while the loop serves (0 before and after), for the
  // frame's messages and for tests.
  std::atomic<std::uint16_t> command_port{0};

  void HoldMutex(platform::NamedMutex mutex);
  // Releases and closes the mutex unless that was done already.
  void ReleaseMutex();

  // The stop request: clears both flags, writes "Order" = "Stop", releases the mutex and sets
  // the stop event.
  void RequestStop(const SettingsRegistry& settings);

 private:
  std::mutex mutex_guard_;
  std::optional<platform::NamedMutex> mutex_;
};

// The service manager's view of the loop's progress. The debug mode's reporter does nothing.
enum class AgentServiceState { StartPending, Running, StopPending, Stopped };

class StatusReporter {
 public:
  virtual ~StatusReporter() = default;
  // False when the report could not be delivered; the loop then gives up.
  virtual bool Report(AgentServiceState state, std::uint32_t exit_code, std::uint32_t wait_hint_ms) = 0;
};

class SilentStatusReporter : public StatusReporter {
 public:
  bool Report(AgentServiceState, std::uint32_t, std::uint32_t) override { return true; }
};

}  // namespace ravlin
