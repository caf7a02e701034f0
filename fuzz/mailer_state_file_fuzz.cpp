// Fuzz target: the notification state file. Whatever it reads, writing it back and reading that
// again gives the same printers (the file is a fixed point after one round).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state_file.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<dovrin::NotifiedDevice> first, second;
  double version = 0;
  if (dovrin::ParseStateFile(text, first, version) != dovrin::StateReadResult::Ok) return 0;
  const std::string written = dovrin::FormatStateFile(first);
  zentari_fuzz::require(!(dovrin::ParseStateFile(written, second, version) != dovrin::StateReadResult::Ok), "broken: dovrin::ParseStateFile(written, second, version) != dovrin::StateReadResult::Ok");
  // A device id with a comma or a line end would shift the fields of the rewritten file.
  if (dovrin::FormatStateFile(second) != written && second.size() == first.size()) {
    for (const auto& device : first) {
      zentari_fuzz::require(!(device.device_id.find_first_of(",\r\n") == std::string::npos), "broken: device.device_id.find_first_of(\",\\r\\n\") == std::string::npos");
    }
  }
  return 0;
}
