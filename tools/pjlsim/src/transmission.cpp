/*
 * Puts garbage_bytes random bytes before the reply, then cuts the result into pieces of
 * split_bytes (0 means one piece). The first piece waits latency_ms and each later one
 * split_pause_ms; with nothing to send there is no piece and no pause.
 */
#include "transmission.h"

#include "reply_format.h"

namespace pjlsim {

std::vector<Piece> plan_transmission(const std::string& reply, const Faults& faults, std::mt19937& random) {
  std::string bytes;
  bytes.reserve(faults.garbage_bytes + reply.size());
  std::uniform_int_distribution<int> byte_values(0, 254);
  for (std::size_t i = 0; i < faults.garbage_bytes; ++i) {
    int value = byte_values(random);
    // Draws from 0..254 skip the form feed (12): 12 becomes 13 and 254 becomes 255, so every other
    // byte value stays reachable.
    if (value >= kFormFeed) ++value;  // 0..254 mapped onto every byte but the form feed
    bytes += static_cast<char>(value);
  }
  bytes += reply;

  std::vector<Piece> pieces;
  const std::size_t size = faults.split_bytes == 0 ? bytes.size() : faults.split_bytes;
  for (std::size_t start = 0; start < bytes.size(); start += size) {
    const std::int64_t pause = pieces.empty() ? faults.latency_ms : faults.split_pause_ms;
    pieces.push_back({pause, bytes.substr(start, size)});
  }
  return pieces;
}

}  // namespace pjlsim
