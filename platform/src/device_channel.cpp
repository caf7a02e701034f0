// The process-wide table of open device channels: one channel per port name (compared without
// regard to case), shared by the spooler's job delivery and the port library, and closed when the
// last user lets go of it.
#include "platform/device_channel.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "device_backends.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace platform {
namespace {

struct OpenChannel {
  std::string device_uri;
  std::weak_ptr<DeviceChannel> channel;
};

struct ChannelTable {
  std::mutex mutex;
  std::map<std::string, OpenChannel> by_port;  // key: folded port name
};

ChannelTable& channel_table() {
  static ChannelTable* table = new ChannelTable;  // never destroyed: channels may outlive static teardown
  return *table;
}

using text::fold;
using text::starts_with_ignoring_case;

Result<std::shared_ptr<DeviceChannel>> open_device(const std::string& device_uri) {
  if (starts_with_ignoring_case(device_uri, "socket://")) return device_backends::open_socket_device(device_uri.substr(9));
  if (starts_with_ignoring_case(device_uri, "parallel:"))
    return device_backends::open_character_device(device_uri.substr(9), false);
  if (starts_with_ignoring_case(device_uri, "usb:")) return device_backends::open_character_device(device_uri.substr(4), true);
  return Status::error(Status::Code::InvalidArgument,
                       device_uri.empty() ? std::string("the port names no device")
                                          : "unknown device type \"" + device_uri +
                                                "\" (expected socket://host:port, parallel:/dev/lpN or usb:/dev/usb/lpN)");
}

}  // namespace

namespace device_backends {

int real_wait_ms(int program_ms) {
  if (program_ms <= 0) return program_ms;
  std::int64_t scaled = program_ms / time_scale();
  return static_cast<int>(std::max<std::int64_t>(scaled, 1));
}

}  // namespace device_backends

Result<std::shared_ptr<DeviceChannel>> open_device_channel(const std::string& port_name, const std::string& device_uri) {
  ChannelTable& table = channel_table();
  // The table stays locked while a device is opened, so two users of one port never end up with
  // two connections; opening is bounded by the connect timeout.
  std::lock_guard<std::mutex> lock(table.mutex);
  const std::string key = fold(port_name);
  auto found = table.by_port.find(key);
  if (found != table.by_port.end()) {
    if (auto channel = found->second.channel.lock()) {
      if (found->second.device_uri == device_uri) return channel;
      // The port was given another device meanwhile: the old users keep their channel, new users
      // get the new device.
    }
  }
  // Forget channels nobody uses any more, so the table does not grow with every port ever seen.
  for (auto it = table.by_port.begin(); it != table.by_port.end();) {
    it = it->second.channel.expired() ? table.by_port.erase(it) : std::next(it);
  }
  Result<std::shared_ptr<DeviceChannel>> channel = open_device(device_uri);
  if (channel) table.by_port[key] = OpenChannel{device_uri, *channel};
  return channel;
}

}  // namespace platform
