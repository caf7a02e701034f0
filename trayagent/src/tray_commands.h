#pragma once
// The tray agent's command port: the older subset of the agent protocol over the agent's own
// handlers. Its differences: only a known server is served, the three newer mail commands are
// bad commands, "ZAGENTSET:" keeps the server's address and moves the port by restarting the
// receive thread, "ZAGENTSETALL:" keeps the mail values in the registry too, its schedule set has
// no notification rule, and its identity replies name the version "2.0".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_context.h"
#include "platform/udp.h"

namespace ravlin::tray {

// What a datagram came to.
enum class TrayDispatch {
  Ignored,       // empty, or no command (logged as a bad command)
  Refused,       // the sender is not the known server; no reply
  Served,
  PortChanged,   // "ZAGENTSET:" stored a new port: the receive thread ends and starts again
};

// The first IPv4 addresses a name resolves to (the machine's resolver in the program).
using Resolver = std::function<std::vector<std::string>(const std::string&)>;

TrayDispatch DispatchTrayCommand(AgentContext& context, const Resolver& resolve,
                                 const platform::net::UdpSocket& socket, const platform::net::SocketAddress& sender,
                                 std::string_view datagram);

}  // namespace ravlin::tray
