#pragma once
// UDP datagram sockets on IPv4, and the manual-reset stop event that a waiting loop watches beside
// its socket: a wait ends as soon as a datagram arrives or the event is set, and costs nothing
// while neither happens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::net {

// An IPv4 address (host byte order) and a port.
struct SocketAddress {
  std::uint32_t address = 0;
  std::uint16_t port = 0;

  std::string dotted() const;
  // A dotted address (no name lookup); nullopt when the text is not one.
  static std::optional<SocketAddress> from_dotted(const std::string& text, std::uint16_t port);
  bool operator==(const SocketAddress&) const = default;
};

// The unspecified address in dotted form, as failures name it.
inline constexpr const char* kAnyAddressText = "0.0.0.0";

class StopEvent {
 public:
  StopEvent();
  ~StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Set stays set until reset (manual reset). Safe from any thread and from signal handlers.
  void set();
  void reset();
  bool is_set() const;
  // Waits at most wait_ms (negative: without limit) for the event; true when it is set.
  bool wait(std::int64_t wait_ms) const;
  int native_handle() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class WaitResult { Readable, Stopped, TimedOut, Failed };

class UdpSocket {
 public:
  UdpSocket() = default;
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  ~UdpSocket();

  // A new unbound socket; nullopt (and *error_code = errno) when none can be made.
  static std::optional<UdpSocket> create(int* error_code = nullptr);

  bool is_open() const { return fd_ >= 0; }
  // Binds to `address` (dotted; kAnyAddressText for every local address) at `port` (0: the system
  // picks). False with *error_code on failure.
  bool bind(std::uint16_t port, const std::string& address = kAnyAddressText, int* error_code = nullptr);
  // The bound port (0 when unbound).
  std::uint16_t local_port() const;
  bool set_non_blocking();
  // Asks for a receive queue of `bytes`; what the system grants may be less.
  void set_receive_buffer(int bytes);
  // Lets datagrams go to broadcast addresses.
  bool enable_broadcast();

  // Waits at most wait_ms (negative: without limit) until a datagram is there or `stop` (may be
  // null) is set. A set stop wins over a waiting datagram.
  WaitResult wait_readable(std::int64_t wait_ms, const StopEvent* stop) const;
  // Receives one datagram into buffer (a longer datagram is cut to `size` bytes). Returns the
  // byte count, or -1 with *error_code; with no datagram waiting on a non-blocking socket the
  // error is EAGAIN / EWOULDBLOCK.
  long receive(char* buffer, std::size_t size, SocketAddress* from, int* error_code = nullptr) const;
  // Sends one datagram; the byte count sent or -1 with *error_code.
  long send_to(const char* data, std::size_t size, const SocketAddress& to, int* error_code = nullptr) const;
  void close();

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// True when error_code means "nothing there yet" on a non-blocking socket.
bool would_block(int error_code);

}  // namespace platform::net
