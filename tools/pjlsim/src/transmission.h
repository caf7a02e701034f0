#pragma once
// How a reply goes on the wire under the profile's timing faults: a pause before it (latency),
// random bytes in front of it (garbage), and pieces of a few bytes with pauses between them.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "profile.h"

namespace pjlsim {

struct Piece {
  std::int64_t pause_before_ms = 0;
  std::string bytes;

  bool operator==(const Piece&) const = default;
};

// The garbage bytes are drawn from `random`; they never contain a form feed, so the reply that
// follows them still ends where the reader expects.
std::vector<Piece> plan_transmission(const std::string& reply, const Faults& faults, std::mt19937& random);

}  // namespace pjlsim
