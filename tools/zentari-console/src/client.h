#pragma once
// The console's UDP side: one socket towards one agent, with every wait bounded, and the
// discovery listener.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/udp.h"
#include "requests.h"

namespace console {

class AgentClient {
 public:
  // `host` is a name or a dotted address; `timeout_ms` bounds the wait for each reply.
  AgentClient(const std::string& host, std::uint16_t port, std::int64_t timeout_ms);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const platform::net::SocketAddress& agent() const { return agent_; }

  bool Send(const std::string& request);
  // The next datagram from the agent's address (any port: a rebound agent answers from its new
  // one), or nullopt when none comes within wait_ms. *from receives its sender.
  std::optional<std::string> Receive(std::int64_t wait_ms, platform::net::SocketAddress* from = nullptr);
  // Sends and waits for one reply within the timeout.
  std::optional<std::string> Exchange(const std::string& request, platform::net::SocketAddress* from = nullptr);
  // "ZAGENTGET:" and the upload's datagrams: the first within the timeout, the next ones each
  // within quiet_ms (which also ends an upload whose length is a multiple of 2048).
  UploadAssembler Fetch(std::int64_t quiet_ms);

 private:
  std::optional<platform::net::UdpSocket> socket_;
  platform::net::SocketAddress agent_;
  std::int64_t timeout_ms_;
  std::string error_;
};

struct DiscoveredAgent {
  platform::net::SocketAddress from;
  Identity identity;
};

struct DiscoveryOptions {
  std::vector<std::string> targets;  // where the request goes (agents, or a broadcast address)
  std::string server_name;           // the name or address the agents answer to
  std::uint16_t discovery_port = kDefaultDiscoveryPort;
  std::string listen_address = platform::net::kAnyAddressText;
  std::int64_t wait_ms = 1500;  // agents answer within about half a second
  std::size_t max_replies = 1024;
};

// Listens on the discovery port, sends the request to every target and collects the identity
// replies until wait_ms has passed (or max_replies arrived). nullopt with *error when the port
// cannot be bound or a target does not resolve.
std::optional<std::vector<DiscoveredAgent>> Discover(const DiscoveryOptions& options, std::string* error);

}  // namespace console
