// The discovery thread.
#include "discovery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "agent_settings.h"
#include "datagram_reader.h"
#include "platform/host_network.h"
#include "protocol.h"
#include "replies.h"

namespace ravlin {
namespace {

// Waits `ms` of the program's time unless a stop comes first; false on a stop.
bool WaitUnlessStopped(AgentControl& control, std::int64_t ms) {
  // The wait is divided by platform::time_scale() and never negative. The stop event's wait is
  // true when the stop is set, hence the negation.
  return !control.stop.wait(std::max<std::int64_t>(0, ms / platform::time_scale()));
}

std::uint16_t DiscoveryPort(const SettingsRegistry& settings) {
  std::uint32_t port = protocol::kDefaultDiscoveryPort;
  // The port starts at the default, which is what remains if the read leaves it untouched. Only
  // the low 16 bits are kept, so 70000 becomes 4464.
  settings.ReadNumber("Discovery Port Number", port);
  return static_cast<std::uint16_t>(port & 0xFFFF);
}

}  // namespace

std::int64_t DiscoveryWaitMs(std::int64_t unix_seconds) {
  // A fresh generator is seeded from the current second, so two answers in the same second wait
  // equally long. Masking its first value with 0x1FF keeps 9 bits: 0 to 511 ms.
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(unix_seconds));
  return static_cast<std::int64_t>(generator() & 0x1FF);
}

bool AnswerDiscoveryRequest(AgentContext& context, AgentControl& control, std::string_view datagram) {
  // The caller has checked that the keyword starts the datagram, so the substr is in range. The
  // server name runs to the first NUL or the datagram's end.
  std::string server(AsCText(datagram.substr(protocol::kDiscover.size())));
  if (server.size() > protocol::kServerNameChars) server.resize(protocol::kServerNameChars);
  const std::vector<std::string> addresses = platform::net::resolve_ipv4(server);
  // A name that does not resolve drops the request; only the first resolved address is used
  // afterwards.
  if (addresses.empty()) return false;

  // The random wait comes before the socket is made. A stop during the wait drops the answer.
  if (!WaitUnlessStopped(control, DiscoveryWaitMs(context.clock.unix_now()))) return false;

  auto socket = platform::net::UdpSocket::create();
  if (!socket || !socket->set_non_blocking()) return false;  // a socket that was made is closed with it
  const auto destination = platform::net::SocketAddress::from_dotted(addresses.front(), DiscoveryPort(context.settings));
  if (!destination) return false;

  // The identity's address is chosen against the server's address.
  const auto fields = GatherIdentity(context, addresses.front());
  if (!fields) {
    context.log.Write("Ravlin don't know this Host Name");
    return false;
  }
  const std::string reply = BuildIdentityReply(protocol::kDiscover, *fields);
  if (context.log.IsOn()) {
    context.log.Write(fields->host_name);
    context.log.Write(fields->address);
    context.log.Write(fields->location);
    context.log.Write(fields->contact);
    context.log.Write(fields->mac_address);
    context.log.Write(fields->mac_address);
    context.log.Write("Send OK:");
    // BuildIdentityReply always appends a NUL, so the reply has at least one byte; the logged copy
    // leaves that NUL out.
    context.log.Write(std::string_view(reply).substr(0, reply.size() - 1));
  }
  socket->send_to(reply.data(), reply.size(), *destination);  // a failure is not logged here
  return true;
}

void RunDiscovery(AgentContext& context, AgentControl& control) {
  std::optional<platform::net::UdpSocket> socket;
  // There are at most kDiscoverySocketAttempts creations, kDiscoverySocketRetryMs apart, and a
  // stop during a pause ends the thread.
  for (int attempt = 0; attempt < kDiscoverySocketAttempts && !socket; ++attempt) {
    if (attempt > 0 && !WaitUnlessStopped(control, kDiscoverySocketRetryMs)) return;
    if (auto created = platform::net::UdpSocket::create()) socket = std::move(*created);
  }
  if (!socket) {
    context.log.Write("Error Create Socket!!(DiscoverdAgentStart)");
    std::fprintf(stderr, "RavlinSvc: no UDP socket for discovery; discovery is off\n");
    return;
  }
  const std::uint16_t port = DiscoveryPort(context.settings);
  if (const platform::Status bound = socket->bind(port); !bound) {
    context.log.Writef(kLogLineChars, "bind failed!!(%s:%d)", platform::net::kAnyAddressText, port);
    std::fprintf(stderr, "RavlinSvc: discovery is off: %s\n", bound.message().c_str());
    return;
  }
  std::vector<char> buffer(protocol::kDiscoveryDatagramBytes + 1);
  // The flag is only checked after each wait returns. The receive loop therefore also sets the
  // stop event, which wakes the wait.
  while (control.discovery) {
    const auto waited = socket->wait_readable(-1, &control.stop);
    if (waited == platform::net::WaitResult::Stopped || waited == platform::net::WaitResult::Failed) break;
    if (waited != platform::net::WaitResult::Readable) continue;
    const auto got = socket->receive(buffer.data(), protocol::kDiscoveryDatagramBytes);
    // Empty datagrams and failed receives are skipped, and the loop waits again.
    if (!got || *got == 0) continue;  // receive errors are ignored here
    const std::string_view datagram(buffer.data(), *got);
    // The comparison works on a datagram shorter than the keyword too, because substr then yields
    // fewer characters and they differ.
    if (datagram.substr(0, protocol::kDiscover.size()) == protocol::kDiscover) {
      AnswerDiscoveryRequest(context, control, datagram);
    }
  }
}

}  // namespace ravlin
