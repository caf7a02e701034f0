// Fuzz target: the notification reader over any file text. Every record it keeps has a device id
// made of its model and serial, and no value carries a line end or a quote.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "notification_reader.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<dovrin::NotifiedDevice> devices;
  dovrin::ReadNotificationData(text, devices);
  for (const auto& device : devices) {
    zentari_fuzz::require(!(device.device_id != device.model + device.serial || device.model.empty() || device.serial.empty()), "broken: device.device_id != device.model + device.serial || device.model.empty() || device.serial.empty()");
    zentari_fuzz::require(!(device.device_id.find_first_of("\n\"") != std::string::npos), "broken: device.device_id.find_first_of(\"\\n\\\"\") != std::string::npos");
    zentari_fuzz::require(!(device.toner_count < 0 || device.drum_count < 0), "broken: device.toner_count < 0 || device.drum_count < 0");
  }
  return 0;
}
