#pragma once
// UDP datagram sockets on IPv4, and the manual-reset stop event that a waiting loop watches beside
// its socket: a wait ends as soon as a datagram arrives or the event is set, and costs nothing
// while neither happens.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/status.h"

namespace platform::net {

// An IPv4 address (host byte order) and a port.
struct ZENTARI_PLATFORM_API SocketAddress {
  std::uint32_t address = 0;
  std::uint16_t port = 0;

  std::string dotted() const;
  // A dotted address (no name lookup); nullopt when the text is not one.
  static std::optional<SocketAddress> from_dotted(const std::string& text, std::uint16_t port);
  bool operator==(const SocketAddress&) const = default;
};

// The unspecified address in dotted form, as failures name it.
inline constexpr const char* kAnyAddressText = "0.0.0.0";

class ZENTARI_PLATFORM_API StopEvent {
 public:
  StopEvent();
  ~StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;

  bool valid() const;
  // Set stays set until reset (manual reset). Safe from any thread.
  void set();
  void reset();
  bool is_set() const;
  // Waits at most wait_ms (negative: without limit) for the event; true when it is set.
  bool wait(std::int64_t wait_ms) const;

  struct Handle;  // the system's event object

 private:
  friend class UdpSocket;
  std::unique_ptr<Handle> handle_;
};

enum class WaitResult { Readable, Stopped, TimedOut, Failed };

class ZENTARI_PLATFORM_API UdpSocket {
 public:
  UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  ~UdpSocket();

  // A new unbound socket.
  static Result<UdpSocket> create();

  bool is_open() const;
  // Binds to `address` (dotted; kAnyAddressText for every local address) at `port` (0: the system
  // picks).
  Status bind(std::uint16_t port, const std::string& address = kAnyAddressText);
  // The bound port (0 when unbound).
  std::uint16_t local_port() const;
  Status set_non_blocking();
  // Asks for a receive queue of `bytes`; what the system grants may be less.
  void set_receive_buffer(int bytes);
  // Lets datagrams go to broadcast addresses.
  Status enable_broadcast();

  // Waits at most wait_ms (negative: without limit) until a datagram is there or `stop` (may be
  // null) is set. A set stop wins over a waiting datagram.
  WaitResult wait_readable(std::int64_t wait_ms, const StopEvent* stop) const;
  // Receives one datagram into buffer (a longer datagram is cut to `size` bytes) and its sender.
  // On a non-blocking socket with nothing waiting the failure is Status::Code::Busy.
  Result<std::size_t> receive(char* buffer, std::size_t size, SocketAddress* from = nullptr) const;
  // Sends one datagram; the byte count sent.
  Result<std::size_t> send_to(const char* data, std::size_t size, const SocketAddress& to) const;
  void close();

  struct Handle;  // the system's socket

 private:
  explicit UdpSocket(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace platform::net
