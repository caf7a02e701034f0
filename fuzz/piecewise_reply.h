#pragma once
// A printer reply served in pieces whose sizes the fuzzer chooses, on virtual time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "reply_source.h"

namespace zentari_fuzz {

// Serves the reply in pieces (each at most what the reader asks for); empty reads and read errors
// come where the input says. After the pieces every read is empty.
class PiecewiseReply : public orvek::ReplySource {
 public:
  explicit PiecewiseReply(FuzzedDataProvider& input) {
    const std::size_t pieces = input.ConsumeIntegralInRange<std::size_t>(0, 40);
    for (std::size_t i = 0; i < pieces && input.remaining_bytes() > 0; ++i) {
      const int kind = input.ConsumeIntegralInRange<int>(0, 15);
      if (kind == 0) {
        pieces_.push_back({1, {}});  // nothing waiting
      } else if (kind == 1) {
        pieces_.push_back({0, {}});  // a read error
      } else {
        pieces_.push_back({1, input.ConsumeRandomLengthString(20000)});
      }
    }
  }

  orvek::PortRead read(char* buffer, std::size_t capacity) override {
    ++reads;
    if (pieces_.empty()) {
      buffer[0] = '\0';
      return orvek::PortRead{1, 0};
    }
    Piece& piece = pieces_.front();
    const std::size_t count = std::min(piece.bytes.size(), capacity - 1);
    std::memcpy(buffer, piece.bytes.data(), count);
    buffer[count] = '\0';
    const orvek::PortRead result{piece.result, static_cast<std::uint32_t>(count)};
    if (count < piece.bytes.size()) {
      piece.bytes.erase(0, count);
    } else {
      pieces_.pop_front();
    }
    return result;
  }
  void pause_ms(std::int64_t ms) override { clock.sleep_ms(ms); }
  std::int64_t now_ms() override { return clock.monotonic_ms(); }

  int reads = 0;
  platform::VirtualClock clock;

 private:
  struct Piece {
    std::int32_t result;
    std::string bytes;
  };
  std::deque<Piece> pieces_;
};

}  // namespace zentari_fuzz
