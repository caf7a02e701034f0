#pragma once
// Chooses the handler of a command datagram by its keyword (first match in the protocol's order),
// logs its Start and End lines around it, and sends its reply.
#include <string_view>

#include "agent_context.h"
#include "platform/udp.h"

namespace ravlin {

// `datagram` is the received bytes (without the terminating NUL the loop adds). A datagram that
// is empty or begins with NUL is ignored without a reply or a log line. `command_socket` may be
// replaced by "ZAGENTSET:".
void DispatchCommand(AgentContext& context, platform::net::UdpSocket& command_socket,
                     const platform::net::SocketAddress& sender, std::string_view datagram);

}  // namespace ravlin
