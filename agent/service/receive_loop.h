#pragma once
// The agent's receive loop: sets up (mutex, settings, log, discovery thread, command socket),
// serves one datagram at a time until the stop request or a failed receive, then cleans up. The
// loop sleeps in the system until a datagram arrives or the stop event is set: it answers at once
// and costs nothing while idle.
#include <string>

#include "agent_context.h"
#include "agent_control.h"

namespace platform {
class Machine;
}

namespace ravlin {

inline constexpr std::uint32_t kStartPendingWaitHintMs = 3000;

struct ReceiveLoopSetup {
  const platform::Machine& machine;  // for the named mutex and the discovery thread's registry
  // The installed agent makes its own folder current before it touches a file; tests keep theirs.
  bool change_to_program_folder = true;
};

// Returns 0 when the loop has ended.
int RunReceiveLoop(AgentContext& context, AgentControl& control, StatusReporter& reporter,
                   const ReceiveLoopSetup& setup);

}  // namespace ravlin
