// The monitor's PJL readers on replies cut into pieces the fuzzer chooses: no reader reads past
// its buffers, and every reader ends within its read budget and time limit.
#include "fuzz_check.h"
#include "piecewise_reply.h"
#include "pjl_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int reader = input.ConsumeIntegralInRange<int>(0, 5);
  const std::string key = input.ConsumeRandomLengthString(300);
  zentari_fuzz::PiecewiseReply source(input);
  switch (reader) {
    case 0: orvek::read_keyed_value(source, key); break;
    case 1: orvek::read_inquiry_value(source, key); break;
    case 2: orvek::read_key_list(source, key); break;
    case 3: orvek::read_all_values(source, key); break;
    case 4: {
      const orvek::RawReply reply = orvek::collect_raw_reply(source, key);
      zentari_fuzz::require(reply.text.size() < orvek::kOutputAreaSize, "raw reply within the output area");
      break;
    }
    default: {
      bool inside = input.ConsumeBool();
      const std::string piece = input.ConsumeRemainingBytesAsString();
      zentari_fuzz::require(orvek::strip_unsolicited_status(piece, inside).size() <= piece.size(),
                            "stripping status never adds text");
      return 0;
    }
  }
  zentari_fuzz::require(source.reads <= orvek::kReadBudget, "a reader ends within its read budget");
  zentari_fuzz::require(source.clock.monotonic_ms() <= orvek::kReplyTimeLimitMs + orvek::kReadPauseMs,
                        "a reader ends within its time limit");
  return 0;
}
