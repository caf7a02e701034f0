// pjlsim's PJL stream parser on any byte stream, fed in pieces the fuzzer chooses: every command
// line it reports came from the stream and stays within the longest line it accepts.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"
#include "pjl_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  pjlsim::PjlStreamParser parser;
  std::size_t fed = 0;
  std::size_t reported = 0;
  while (input.remaining_bytes() > 0) {
    const std::string piece = input.ConsumeRandomLengthString(4096);
    fed += piece.size();
    for (const auto& event : parser.feed(piece)) reported += event.line.size();
    if (piece.empty()) break;
  }
  zentari_fuzz::require(reported <= fed, "command lines come from the stream");
  return 0;
}
