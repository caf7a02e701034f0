// The stop request and the agent's mutex.
#include "agent_control.h"

namespace ravlin {

// The optional is only touched under mutex_guard_, because the stop request and the loop's
// clean-up may each release it.
void AgentControl::HoldMutex(platform::NamedMutex mutex) {
  std::lock_guard lock(mutex_guard_);
  mutex_.emplace(std::move(mutex));
}

void AgentControl::ReleaseMutex() {
  std::lock_guard lock(mutex_guard_);
  // Resetting an optional that is already empty does nothing, so whichever caller comes second
  // changes nothing.
  mutex_.reset();
}

void AgentControl::RequestStop(const SettingsRegistry& settings) {
  // Both flags are cleared before the event is set, so a loop woken by the event already sees them
  // false.
  run = false;
  discovery = false;
  settings.WriteString("Order", "Stop");
  ReleaseMutex();
  stop.set();
}

}  // namespace ravlin
