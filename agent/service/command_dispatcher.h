#pragma once
// Chooses the handler of a command datagram by its keyword (first match in the protocol's order),
// logs its Start and End lines around it, and sends its reply.
#include <optional>
#include <string_view>

#include "agent_context.h"
#include "platform/udp.h"

namespace ravlin {

// `datagram` is the received bytes (without the terminating NUL the loop adds). A datagram that
// is empty or begins with NUL is ignored without a reply or a log line. `command_socket` may be
// replaced by "ZAGENTSET:".
// The Start and End lines the log gets around a command (the tray agent logs the same).
struct CommandLogLines {
  const char* start;
  const char* end;
};
// The lines of the command whose keyword the datagram begins with; nullopt for no command.
std::optional<CommandLogLines> CommandLogLinesFor(std::string_view datagram);

void DispatchCommand(AgentContext& context, platform::net::UdpSocket& command_socket,
                     const platform::net::SocketAddress& sender, std::string_view datagram);

}  // namespace ravlin
