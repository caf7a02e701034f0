#pragma once
// TCP streams and listeners on IPv4 (the printer simulator and the network devices behind
// "socket://host:port" ports).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/status.h"

namespace platform::net {

class ZENTARI_PLATFORM_API TcpStream {
 public:
  TcpStream();
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  ~TcpStream();

  // Connects to host:port (a name or dotted address), waiting at most timeout_ms.
  static Result<TcpStream> connect(const std::string& host, std::uint16_t port, int timeout_ms);

  bool is_open() const { return handle_ != nullptr; }
  // Writes every byte; false when the peer is gone.
  bool write_all(const char* data, std::size_t size);
  bool write_all(const std::string& bytes) { return write_all(bytes.data(), bytes.size()); }
  // Waits at most wait_ms for data and reads what is there: > 0 bytes read, 0 nothing arrived in
  // time, -1 the connection was closed or failed.
  long read_some(char* buffer, std::size_t size, int wait_ms);
  void close();

 private:
  friend class TcpListener;
  struct Handle;  // the system's socket
  explicit TcpStream(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

class ZENTARI_PLATFORM_API TcpListener {
 public:
  TcpListener();
  TcpListener(TcpListener&& other) noexcept;
  TcpListener& operator=(TcpListener&& other) noexcept;
  ~TcpListener();

  // Listens on host:port; port 0 picks a free one (see port()).
  static Result<TcpListener> listen(const std::string& host, std::uint16_t port);
  std::uint16_t port() const { return port_; }
  // Waits at most wait_ms (negative: forever) for a connection.
  std::optional<TcpStream> accept(int wait_ms);
  void close();

 private:
  struct Handle;  // the system's socket
  std::unique_ptr<Handle> handle_;
  std::uint16_t port_ = 0;
};

}  // namespace platform::net
