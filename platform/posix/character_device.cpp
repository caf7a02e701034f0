// A printer on a local port: "parallel:/dev/lpN" (the parallel-port driver) or "usb:/dev/usb/lpN"
// (the USB printer class driver). Both drivers give the parallel-port status register through
// LPGETSTATUS; the USB driver also gives the IEEE 1284 device ID. Without them the PJL queries on
// the data stream stand in.
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "device_backends.h"
#include "os_error.h"

namespace platform::device_backends {
namespace {

// The USB printer class driver's "get device ID" request (not in the exported headers): the
// reply is a 2-byte big-endian length (counting itself) followed by the ID text.
constexpr unsigned kDeviceIdRequestSize = 1024;
constexpr unsigned long kGetDeviceIdRequest = _IOC(_IOC_READ, 'P', 1, kDeviceIdRequestSize);

class CharacterDevice : public PjlStreamDevice {
 public:
  CharacterDevice(int fd, std::string path, bool usb) : fd_(fd), path_(std::move(path)), usb_(usb) {}
  ~CharacterDevice() override { ::close(fd_); }
  CharacterDevice(const CharacterDevice&) = delete;
  CharacterDevice& operator=(const CharacterDevice&) = delete;

 protected:
  Status send(const char* data, std::size_t size) override {
    while (size > 0) {
      ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno == EAGAIN) {
        if (!wait_for(POLLOUT, -1)) return Status::error(Status::Code::Unavailable, "cannot write to " + path_);
        continue;
      }
      if (written < 0) return posix::os_error("write to", path_, errno);
      if (written == 0) return Status::error(Status::Code::Unavailable, "cannot write to " + path_ + ": nothing was taken");
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return Status();
  }

  Result<std::size_t> receive(char* buffer, std::size_t size, int real_wait_ms) override {
    if (!wait_for(POLLIN, real_wait_ms)) return std::size_t{0};
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return std::size_t{0};
      if (got < 0) return posix::os_error("read from", path_, errno);
      return static_cast<std::size_t>(got);  // 0: the printer had nothing to say
    }
  }

  std::optional<std::string> native_device_id() override {
    if (!usb_) return std::nullopt;
    unsigned char reply[kDeviceIdRequestSize] = {};
    if (::ioctl(fd_, kGetDeviceIdRequest, reply) < 0) return std::nullopt;
    std::size_t length = (static_cast<std::size_t>(reply[0]) << 8) | reply[1];
    if (length < 2) return std::nullopt;
    length = std::min<std::size_t>(length, sizeof(reply)) - 2;
    return std::string(reinterpret_cast<const char*>(reply) + 2, length);
  }

  std::optional<std::uint8_t> native_status() override {
    int status = 0;
    if (::ioctl(fd_, LPGETSTATUS, &status) < 0) return std::nullopt;
    return static_cast<std::uint8_t>(status & 0xFF);
  }

 private:
  bool wait_for(short events, int wait_ms) {
    pollfd pfd{};
    pfd.fd = fd_;
    pfd.events = events;
    for (;;) {
      int rc = ::poll(&pfd, 1, wait_ms);
      if (rc < 0 && errno == EINTR) continue;
      return rc > 0 && (pfd.revents & events);
    }
  }

  int fd_;
  std::string path_;
  bool usb_;
};

}  // namespace

Result<std::shared_ptr<DeviceChannel>> open_character_device(const std::string& path, bool usb) {
  // Non-blocking, so that a read never hangs on a printer that has nothing to say.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && (errno == EACCES || errno == EINVAL)) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return posix::os_error("open", path, errno);
  return std::shared_ptr<DeviceChannel>(std::make_shared<CharacterDevice>(fd, path, usb));
}

}  // namespace platform::device_backends
