#pragma once
// Where the PJL readers get a printer's reply from: one read of the port library's back channel
// per call, and the pause a reader takes between reads.
#include <cstddef>
#include <cstdint>

namespace orvek {

struct PortRead {
  std::int32_t result = 0;  // the port library's result: non-zero for success
  std::uint32_t count = 0;  // bytes placed in the buffer; 0 when nothing was waiting
};

class ReplySource {
 public:
  virtual ~ReplySource() = default;
  // Reads at most capacity - 1 bytes into buffer and puts a zero byte after them.
  virtual PortRead read(char* buffer, std::size_t capacity) = 0;
  // The reader's pause between reads (1000 ms in the readers), on the run's clock.
  virtual void pause_ms(std::int64_t ms) = 0;
  // The run's clock in milliseconds, so that a reader can bound the total time it reads.
  virtual std::int64_t now_ms() = 0;
};

}  // namespace orvek
