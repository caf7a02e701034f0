#pragma once
// The bidirectional channel to the device behind a spooler port. One channel per port is open in a
// process at a time: the spooler's job delivery and the port library share it, so a query sent as
// a print job and the reply read back travel on one connection.
//
// Devices: "socket://host:port" (a network PJL device such as pjlsim). For such a device the
// IEEE 1284 device ID is asked with "@PJL INFO DEVICEID" (falling back to "@PJL INFO ID") and the
// parallel-port status byte with "@PJL INFO LPTSTATUS" (a device that does not know it reports
// 0x18: no error, selected, paper present).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

class ZENTARI_PLATFORM_API DeviceChannel {
 public:
  virtual ~DeviceChannel() = default;
  // Sends every byte; fails when the device is gone.
  virtual Status write(const char* data, std::size_t size) = 0;
  // Reads what the device has sent, waiting at most wait_ms for it: the bytes read, 0 when
  // nothing was waiting; fails when the device failed or went away.
  virtual Result<std::size_t> read(char* buffer, std::size_t size, int wait_ms) = 0;
  // The IEEE 1284 device ID text; NotFound when the device does not give one.
  virtual Result<std::string> device_id() = 0;
  // The parallel-port status register.
  virtual Result<std::uint8_t> status_byte() = 0;
};

// The channel of the port's device, shared with every other user of the same port in this process
// (it closes when the last user lets go). Fails when the port names no device the platform knows
// (InvalidArgument) or the device cannot be reached.
ZENTARI_PLATFORM_API Result<std::shared_ptr<DeviceChannel>> open_device_channel(const std::string& port_name,
                                                                                const std::string& device_uri);

}  // namespace platform
