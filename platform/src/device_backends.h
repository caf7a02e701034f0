#pragma once
// The device types behind spooler ports, as open_device_channel (device_channel.cpp) creates them.
// Internal to the platform library.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device_channel.h"

namespace platform::device_backends {

// "socket://host:port": a network PJL device. `address` is the text after "socket://".
Result<std::shared_ptr<DeviceChannel>> open_socket_device(const std::string& address);

// "parallel:/dev/lpN" and "usb:/dev/usb/lpN": the printer's character device.
Result<std::shared_ptr<DeviceChannel>> open_character_device(const std::string& path, bool usb);

// A wait of the program's own time in real milliseconds: divided by ZENTARI_TIME_SCALE, and never
// rounded down to no wait at all.
int real_wait_ms(int program_ms);

// A device reached over a byte stream that speaks PJL. The device ID and the status byte come from
// the device's own side channel where it has one (native_*), else from PJL queries on the stream:
// "@PJL INFO DEVICEID" (falling back to "@PJL INFO ID") and "@PJL INFO LPTSTATUS".
//
// A private query first throws away whatever the device had already sent (nobody asked for it
// through this query), then reads the answer up to its form feed. Bytes that arrive after the form
// feed in the same piece belong to someone else and are kept for the next read().
class PjlStreamDevice : public DeviceChannel {
 public:
  Status write(const char* data, std::size_t size) final;
  Result<std::size_t> read(char* buffer, std::size_t size, int wait_ms) final;
  Result<std::string> device_id() final;
  Result<std::uint8_t> status_byte() final;

 protected:
  // The stream, called with the device's lock held; each failure says why. receive: the bytes
  // read, 0 when nothing came within real_wait_ms.
  virtual Status send(const char* data, std::size_t size) = 0;
  virtual Result<std::size_t> receive(char* buffer, std::size_t size, int real_wait_ms) = 0;
  virtual std::optional<std::string> native_device_id() { return std::nullopt; }
  virtual std::optional<std::uint8_t> native_status() { return std::nullopt; }

 private:
  void discard_waiting();
  Result<std::string> query(const std::string& command);

  std::mutex mutex_;
  std::string pending_;  // bytes that followed a private query's answer
};

}  // namespace platform::device_backends
