#pragma once
// The port library's handles: small numbers that stand for an open printer port, so a caller
// never holds a pointer it could misuse, and the table of which handle holds which port.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/device_channel.h"

namespace portlib {

struct OpenPort {
  std::string printer;
  std::string port;
  std::string device;
  std::shared_ptr<platform::DeviceChannel> channel;
};

class PortHandles {
 public:
  // A new handle for the port; never 0 or -1.
  std::intptr_t add(OpenPort port);
  // The open port of a handle; nullopt for a handle that is not open.
  std::optional<OpenPort> find(std::intptr_t handle);
  // Forgets the handle and whatever port it held.
  void remove(std::intptr_t handle);

  // One holder per port in the process: true when the handle holds the port afterwards.
  bool acquire(std::intptr_t handle);
  void release(std::intptr_t handle);

 private:
  std::mutex mutex_;
  std::intptr_t last_handle_ = 0;
  std::unordered_map<std::intptr_t, OpenPort> open_;
  std::unordered_map<std::string, std::intptr_t> holders_;  // folded port name -> handle
};

// The handles of this process.
PortHandles& port_handles();

}  // namespace portlib
