// The Windows command-line splitter on any text: it ends, and no argument holds more than the
// command line did.
#include "fuzz_check.h"
#include "platform/process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::size_t total = 0;
  for (const std::string& argument : platform::split_command_line(line)) total += argument.size();
  zentari_fuzz::require(total <= line.size(), "arguments come from the command line's own text");
  return 0;
}
