// A network PJL device behind "socket://host:port" (the raw port protocol, 9100 by default). It
// has no side channel, so its device ID and status byte are asked in PJL on the connection itself.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "device_backends.h"
#include "platform/net.h"

namespace platform::device_backends {
namespace {

// Used when the address names no port.
constexpr std::uint16_t kDefaultRawPort = 9100;
// Goes through real_wait_ms before each connect attempt, both when the device is opened and when
// send reconnects.
constexpr int kConnectTimeoutMs = 5000;  // program time

struct Address {
  std::string host;
  std::uint16_t port = kDefaultRawPort;
};

// "host", "host:port", "host:port/anything".
Result<Address> parse_address(std::string text) {
  // Everything from the first '/' on is dropped before the port is looked for, so a path cannot
  // supply the colon.
  if (auto slash = text.find('/'); slash != std::string::npos) text.erase(slash);
  Address address;
  // The last colon splits host from port: "printer:9101/q" gives host "printer" and port 9101,
  // while plain "printer" keeps port 9100.
  auto colon = text.rfind(':');
  address.host = text.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port_text = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // The port must be whole digits in 1..65535, so "printer:", "printer:0" and "printer:70000"
    // are all rejected.
    if (ec != std::errc() || end != port_text.data() + port_text.size() || value == 0 || value > 65535) {
      return Status::error(Status::Code::InvalidArgument, "bad port number in socket://" + text);
    }
    address.port = static_cast<std::uint16_t>(value);
  }
  // This check comes after the port check, so ":9100" reports the missing host.
  if (address.host.empty()) {
    return Status::error(Status::Code::InvalidArgument, "no host in socket://" + text);
  }
  return address;
}

class SocketDevice : public PjlStreamDevice {
 public:
  SocketDevice(Address address, net::TcpStream stream) : address_(std::move(address)), stream_(std::move(stream)) {}

 protected:
  // A device may close the connection after a job; the next write then opens a new one.
  Status send(const char* data, std::size_t size) override {
    // A closed stream is reopened first. If the write fails, the stream is closed, reopened and
    // written once more, and a second failure is reported as Unavailable.
    if (Status connected = connect(); !connected) return connected;
    if (stream_.write_all(data, size)) return Status();
    stream_.close();
    if (Status connected = connect(); !connected) return connected;
    if (stream_.write_all(data, size)) return Status();
    return Status::error(Status::Code::Unavailable, "the connection to " + name() + " was lost while sending");
  }

  Result<std::size_t> receive(char* buffer, std::size_t size, int real_wait_ms) override {
    // receive never reconnects. A read error closes the stream, so the next send opens a new
    // connection.
    if (!stream_.is_open()) return Status::error(Status::Code::Unavailable, "no connection to " + name());
    long got = stream_.read_some(buffer, size, real_wait_ms);
    if (got < 0) {
      stream_.close();
      return Status::error(Status::Code::Unavailable, "the connection to " + name() + " was lost");
    }
    return static_cast<std::size_t>(got);
  }

 private:
  std::string name() const { return "socket://" + address_.host + ":" + std::to_string(address_.port); }

  Status connect() {
    // Does nothing while a connection is open; stream_ is replaced only when a new connection
    // succeeds, so a failure leaves it closed.
    if (stream_.is_open()) return Status();
    auto stream = net::TcpStream::connect(address_.host, address_.port, real_wait_ms(kConnectTimeoutMs));
    if (!stream) return stream.status();
    stream_ = std::move(*stream);
    return Status();
  }

  Address address_;
  net::TcpStream stream_;
};

}  // namespace

Result<std::shared_ptr<DeviceChannel>> open_socket_device(const std::string& address_text) {
  auto address = parse_address(address_text);
  if (!address) return address.status();
  // Connecting at once makes an unreachable device fail here rather than at its first send; the
  // error keeps the connect code and puts the address before its message.
  auto stream = net::TcpStream::connect(address->host, address->port, real_wait_ms(kConnectTimeoutMs));
  if (!stream) {
    return Status::error(stream.status().code(), "cannot reach socket://" + address->host + ":" +
                                                     std::to_string(address->port) + ": " + stream.status().message());
  }
  return std::shared_ptr<DeviceChannel>(std::make_shared<SocketDevice>(std::move(*address), std::move(*stream)));
}

}  // namespace platform::device_backends
