#pragma once
// The discovery responder: a thread of its own on the discovery port. A "ZAGENTDISCOVER:" request
// names the server; after a random wait of up to kDiscoveryMaxWaitMs the identity reply goes to
// that server at the discovery port, so the answers of many agents spread out.
#include <cstdint>
#include <string_view>

#include "agent_context.h"
#include "agent_control.h"
#include "protocol.h"

namespace ravlin {

inline constexpr std::int64_t kDiscoveryMaxWaitMs = 511;
inline constexpr int kDiscoverySocketAttempts = 3;
inline constexpr std::int64_t kDiscoverySocketRetryMs = 1000;

// What the tray agent's discovery does differently: a shorter random wait, its own version in
// the reply, answers only to the server it knows, and a receive error ends its thread.
struct DiscoveryVariant {
  std::uint32_t wait_mask = 0x1FF;
  std::string_view version = protocol::kAgentVersion;
  bool known_server_only = false;  // "Server IP Address", when set, must name the request's server
  bool receive_error_ends = false;
};
inline constexpr DiscoveryVariant kServiceDiscovery{};

// Runs until the discovery flag is cleared or the stop event is set.
void RunDiscovery(AgentContext& context, AgentControl& control, const DiscoveryVariant& variant = kServiceDiscovery);

// Answers one request (the datagram as received). Returns false when it was dropped.
bool AnswerDiscoveryRequest(AgentContext& context, AgentControl& control, std::string_view datagram,
                            const DiscoveryVariant& variant = kServiceDiscovery);

// The random wait before an answer: the generator is seeded with the time in seconds before each
// answer, and its next value is masked to 0..511 (the tray agent's mask: 0..255).
std::int64_t DiscoveryWaitMs(std::int64_t unix_seconds, std::uint32_t mask = 0x1FF);

}  // namespace ravlin
