// The console's sockets.
#include "client.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/host_network.h"

namespace console {
namespace {

// Deadlines come from the system clock's monotonic milliseconds, not wall-clock time.
std::int64_t Now() { return platform::system_clock().monotonic_ms(); }

// Dotted text is taken as it is, without a lookup. Otherwise the name is resolved, and the first
// IPv4 address found is used with the given port.
std::optional<platform::net::SocketAddress> Resolve(const std::string& host, std::uint16_t port) {
  if (auto dotted = platform::net::SocketAddress::from_dotted(host, port)) return dotted;
  const auto addresses = platform::net::resolve_ipv4(host);
  if (addresses.empty()) return std::nullopt;
  return platform::net::SocketAddress::from_dotted(addresses.front(), port);
}

}  // namespace

// Each failure leaves its message in error_ and socket_ empty. Send and Receive then return
// failure instead of using a missing socket.
AgentClient::AgentClient(const std::string& host, std::uint16_t port, std::int64_t timeout_ms) : timeout_ms_(timeout_ms) {
  const auto agent = Resolve(host, port);
  if (!agent) {
    error_ = "cannot resolve \"" + host + "\"";
    return;
  }
  agent_ = *agent;
  auto created = platform::net::UdpSocket::create();
  if (!created) {
    error_ = "cannot open a UDP socket: " + created.status().message();
    return;
  }
  // The socket is bound to port 0, before any send.
  if (const platform::Status bound = created->bind(0); !bound) {
    error_ = "cannot open a UDP socket: " + bound.message();
    return;
  }
  socket_ = std::move(*created);
  // Room for a whole upload burst: the agent sends without pacing.
  socket_->set_receive_buffer(8 << 20);
}

bool AgentClient::Send(const std::string& request) {
  if (!socket_) return false;
  if (const auto sent = socket_->send_to(request.data(), request.size(), agent_); !sent) {
    error_ = "cannot send: " + sent.status().message();
    return false;
  }
  return true;
}

// One deadline covers the whole call. Datagrams from other addresses are dropped without extending
// the wait. Only the address is compared, so a reply from any port of the agent counts. The
// 65536-byte buffer holds any UDP datagram.
std::optional<std::string> AgentClient::Receive(std::int64_t wait_ms, platform::net::SocketAddress* from) {
  if (!socket_) return std::nullopt;
  const std::int64_t deadline = Now() + wait_ms;
  std::string buffer(65536, '\0');
  for (;;) {
    const std::int64_t left = deadline - Now();
    // A negative remaining time ends the wait, while a remaining time of exactly 0 still polls the
    // socket once.
    if (left < 0 || socket_->wait_readable(left, nullptr) != platform::net::WaitResult::Readable) return std::nullopt;
    platform::net::SocketAddress sender;
    const auto got = socket_->receive(buffer.data(), buffer.size(), &sender);
    if (!got) return std::nullopt;
    if (sender.address != agent_.address) continue;  // not from the agent: not a reply
    if (from) *from = sender;
    buffer.resize(*got);
    return buffer;
  }
}

std::optional<std::string> AgentClient::Exchange(const std::string& request, platform::net::SocketAddress* from) {
  if (!Send(request)) return std::nullopt;
  return Receive(timeout_ms_, from);
}

// Returns whatever was assembled. The loop stops when Add reports a short final datagram, or when
// quiet_ms passes without a datagram.
UploadAssembler AgentClient::Fetch(std::int64_t quiet_ms) {
  UploadAssembler upload;
  auto first = Exchange("ZAGENTGET:");
  if (!first) return upload;
  if (!upload.Add(*first)) return upload;
  while (auto next = Receive(quiet_ms)) {
    if (!upload.Add(*next)) break;
  }
  return upload;
}

// The request is built first, so an invalid server name fails before any socket is opened.
std::optional<std::vector<DiscoveredAgent>> Discover(const DiscoveryOptions& options, std::string* error) {
  const Request request = DiscoverRequest(options.server_name);
  if (!request.ok()) {
    *error = request.error;
    return std::nullopt;
  }
  auto socket = platform::net::UdpSocket::create();
  if (!socket) {
    *error = "cannot open a UDP socket: " + socket.status().message();
    return std::nullopt;
  }
  // The discovery port is bound locally, so requests leave from that port and the answers, sent to
  // that same port, arrive on this socket.
  if (const platform::Status bound = socket->bind(options.discovery_port, options.listen_address); !bound) {
    *error = "cannot listen for answers: " + bound.message();
    return std::nullopt;
  }
  socket->enable_broadcast();
  for (const std::string& target : options.targets) {
    const auto to = Resolve(target, options.discovery_port);
    if (!to) {
      *error = "cannot resolve \"" + target + "\"";
      return std::nullopt;
    }
    if (const auto sent = socket->send_to(request.bytes.data(), request.bytes.size(), *to); !sent) {
      *error = "cannot send: " + sent.status().message();
      return std::nullopt;
    }
  }
  std::vector<DiscoveredAgent> agents;
  const std::int64_t deadline = Now() + options.wait_ms;
  std::string buffer(2048, '\0');
  // Collection stops at max_replies or at the deadline, whichever comes first.
  while (agents.size() < options.max_replies) {
    const std::int64_t left = deadline - Now();
    if (left < 0 || socket->wait_readable(left, nullptr) != platform::net::WaitResult::Readable) break;
    platform::net::SocketAddress from;
    const auto got = socket->receive(buffer.data(), buffer.size(), &from);
    // A failed receive or an empty datagram is skipped without ending the loop; the deadline still
    // bounds it.
    if (!got || *got == 0) continue;
    // Our own request comes back when a target is this host; only identity replies count.
    if (auto identity = ParseIdentityReply(std::string_view(buffer.data(), *got), "ZAGENTDISCOVER:")) {
      agents.push_back({from, *identity});
    }
  }
  return agents;
}

}  // namespace console
