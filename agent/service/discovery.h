#pragma once
// The discovery responder: a thread of its own on the discovery port. A "ZAGENTDISCOVER:" request
// names the server; after a random wait of up to kDiscoveryMaxWaitMs the identity reply goes to
// that server at the discovery port, so the answers of many agents spread out.
#include <string_view>

#include "agent_context.h"
#include "agent_control.h"

namespace ravlin {

inline constexpr std::int64_t kDiscoveryMaxWaitMs = 511;
inline constexpr int kDiscoverySocketAttempts = 3;
inline constexpr std::int64_t kDiscoverySocketRetryMs = 1000;

// Runs until the discovery flag is cleared or the stop event is set.
void RunDiscovery(AgentContext& context, AgentControl& control);

// Answers one request (the datagram as received). Returns false when it was dropped.
bool AnswerDiscoveryRequest(AgentContext& context, AgentControl& control, std::string_view datagram);

// The random wait before an answer: the generator is seeded with the time in seconds before each
// answer, and its next value is masked to 0..511.
std::int64_t DiscoveryWaitMs(std::int64_t unix_seconds);

}  // namespace ravlin
