// TCP streams and listeners on IPv4 over BSD sockets. Every descriptor is close-on-exec so that
// programs started by ours never inherit a printer connection, and writes never raise SIGPIPE.
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "os_error.h"

namespace platform::net {
namespace {

// "<what>: <the system's reason>", with the code the error number stands for.
Status errno_status(const std::string& what, int err) {
  // The error number is mapped to a status code, and strerror supplies the reason text.
  return Status::error(posix::code_of_errno(err), what + ": " + std::strerror(err));
}

bool set_blocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  // Only O_NONBLOCK is changed; every other status flag is written back as it was read.
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

// poll() for one event, restarting after signals; returns poll's result (0 on timeout).
int poll_one(int fd, short events, int wait_ms) {
  pollfd pfd{};
  pfd.fd = fd;
  pfd.events = events;
  for (;;) {
    int rc = ::poll(&pfd, 1, wait_ms);
    if (rc < 0 && errno == EINTR) continue;  // a signal: wait again (the wait restarts; bounded by callers)
    // An error or invalid-descriptor condition without the requested event becomes -1, so callers
    // treat it as failure rather than readiness. If the requested event is also set, the positive
    // result stands, so recv or SO_ERROR can collect the data or the error.
    if (rc > 0 && (pfd.revents & (POLLERR | POLLNVAL)) && !(pfd.revents & events)) return -1;
    return rc;
  }
}

// Lets the unique_ptr free the getaddrinfo list on every return path, including the early returns
// inside the connect and listen loops.
struct AddrInfoDeleter {
  void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

// Resolves an IPv4 host (name or dotted address) and port.
using AddressList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

Result<AddressList> resolve_ipv4(const std::string& host, std::uint16_t port, bool passive) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (passive) hints.ai_flags = AI_PASSIVE;
  addrinfo* result = nullptr;
  const std::string service = std::to_string(port);
  // An empty host passes null to getaddrinfo. With AI_PASSIVE that gives the wildcard address for
  // listening; without it, the loopback address. Every resolver failure is reported as NotFound,
  // with the resolver's text.
  int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &result);
  if (rc != 0) return Status::error(Status::Code::NotFound, "cannot resolve " + host + ": " + ::gai_strerror(rc));
  return AddressList(result);
}

// Connects one address without blocking longer than wait_ms; the connected descriptor.
Result<int> connect_one(const addrinfo& address, int wait_ms) {
  // The socket is created non-blocking so the connect can be bounded by wait_ms. Close-on-exec is
  // set in the same call.
  int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
  if (fd < 0) return errno_status("socket", errno);
  int rc = ::connect(fd, address.ai_addr, address.ai_addrlen);
  // An immediate success (rc == 0) skips the wait. EINPROGRESS means the handshake is still under
  // way.
  if (rc != 0 && errno != EINPROGRESS) {
    const Status failed = errno_status("connect", errno);
    ::close(fd);
    return failed;
  }
  if (rc != 0) {
    // Writable means the handshake has ended, either way, and SO_ERROR then tells success from
    // failure. A negative wait_ms waits without limit.
    int ready = poll_one(fd, POLLOUT, wait_ms < 0 ? -1 : wait_ms);
    if (ready == 0) {
      ::close(fd);
      return Status::error(Status::Code::Unavailable, "connect: timed out");
    }
    int so_error = 0;
    socklen_t len = sizeof(so_error);
    if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) {
      // Reports the socket's pending error when there is one; if poll or getsockopt itself failed,
      // it reports errno.
      const Status failed = errno_status("connect", so_error != 0 ? so_error : errno);
      ::close(fd);
      return failed;
    }
  }
  // The socket goes back to blocking mode for write_all. read_some instead bounds its own waits
  // with poll and MSG_DONTWAIT.
  if (!set_blocking(fd, true)) {
    const Status failed = errno_status("fcntl", errno);
    ::close(fd);
    return failed;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));  // short PJL lines go out at once
  return fd;
}

}  // namespace

// Owns one descriptor and closes it when destroyed. close() resets the pointer, so the descriptor
// is closed at most once, and a moved-from stream has nothing to close.
struct TcpStream::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() { ::close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int fd;
};

struct TcpListener::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() { ::close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int fd;
};

TcpStream::TcpStream() = default;
TcpStream::TcpStream(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
TcpStream::TcpStream(TcpStream&& other) noexcept = default;
TcpStream& TcpStream::operator=(TcpStream&& other) noexcept = default;
TcpStream::~TcpStream() = default;

// Tries each resolved address in order, giving each the full timeout. For example, two addresses
// with 3000 ms each can wait up to 6000 ms in all.
Result<TcpStream> TcpStream::connect(const std::string& host, std::uint16_t port, int timeout_ms) {
  auto addresses = resolve_ipv4(host, port, false);
  if (!addresses) return addresses.status();
  // The reason of the last address tried is the one reported.
  Status failed = Status::error(Status::Code::NotFound, "cannot resolve " + host + ": no address");
  for (addrinfo* address = addresses->get(); address; address = address->ai_next) {
    Result<int> fd = connect_one(*address, timeout_ms);
    if (fd) return TcpStream(std::make_unique<Handle>(*fd));
    failed = fd.status();
  }
  return failed;
}

bool TcpStream::write_all(const char* data, std::size_t size) {
  if (!handle_) return false;
  // Loops over partial sends until every byte has gone. It returns false for a closed stream or
  // for any error other than an interruption, and some bytes may already have been sent by then.
  // MSG_NOSIGNAL makes a vanished peer give EPIPE instead of SIGPIPE.
  while (size > 0) {
    ssize_t sent = ::send(handle_->fd, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Returns the byte count when data arrives. Returns 0 when nothing arrives within wait_ms or when
// size is 0. Returns -1 for a closed stream, an error, or the peer's end of the connection.
long TcpStream::read_some(char* buffer, std::size_t size, int wait_ms) {
  if (!handle_) return -1;
  if (size == 0) return 0;
  int ready = poll_one(handle_->fd, POLLIN, wait_ms < 0 ? -1 : wait_ms);
  if (ready == 0) return 0;
  if (ready < 0) return -1;
  for (;;) {
    // MSG_DONTWAIT keeps recv from blocking if poll's readiness proves spurious; EAGAIN is then
    // reported as no data.
    ssize_t got = ::recv(handle_->fd, buffer, size, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (got <= 0) return -1;  // 0: the peer closed the connection
    return static_cast<long>(got);
  }
}

void TcpStream::close() { handle_.reset(); }

TcpListener::TcpListener() = default;
// The moved-from listener is left with no handle and port 0.
TcpListener::TcpListener(TcpListener&& other) noexcept
    : handle_(std::move(other.handle_)), port_(std::exchange(other.port_, 0)) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    handle_ = std::move(other.handle_);
    port_ = std::exchange(other.port_, 0);
  }
  return *this;
}

TcpListener::~TcpListener() = default;
// Uses the first resolved address that can be bound and listened on. SO_REUSEADDR lets a restarted
// listener take the port while old connections linger. The port is read back with getsockname, so
// asking for port 0 records the port the system chose.
Result<TcpListener> TcpListener::listen(const std::string& host, std::uint16_t port) {
  auto addresses = resolve_ipv4(host, port, true);
  if (!addresses) return addresses.status();
  // The reason of the last address tried is the one reported.
  Status failed = Status::error(Status::Code::NotFound, "cannot resolve " + host + ": no address");
  for (addrinfo* address = addresses->get(); address; address = address->ai_next) {
    int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) {
      failed = errno_status("socket", errno);
      continue;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(fd, address->ai_addr, address->ai_addrlen) != 0) {
      failed = errno_status("bind " + host + ":" + std::to_string(port), errno);
      ::close(fd);
      continue;
    }
    if (::listen(fd, SOMAXCONN) != 0) {
      failed = errno_status("listen", errno);
      ::close(fd);
      continue;
    }
    // A sockaddr_in is enough here, because only AF_INET addresses are resolved.
    sockaddr_in bound{};
    socklen_t len = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
      failed = errno_status("getsockname", errno);
      ::close(fd);
      continue;
    }
    TcpListener listener;
    listener.handle_ = std::make_unique<Handle>(fd);
    listener.port_ = ntohs(bound.sin_port);
    return listener;
  }
  return failed;
}

// Returns nullopt on timeout, on a closed listener, or on accept failure. Accepted streams are
// close-on-exec and get TCP_NODELAY, the same as connected ones.
std::optional<TcpStream> TcpListener::accept(int wait_ms) {
  if (!handle_) return std::nullopt;
  int ready = poll_one(handle_->fd, POLLIN, wait_ms < 0 ? -1 : wait_ms);
  if (ready <= 0) return std::nullopt;
  for (;;) {
    int fd = ::accept4(handle_->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return std::nullopt;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return TcpStream(std::make_unique<TcpStream::Handle>(fd));
  }
}

void TcpListener::close() {
  handle_.reset();
  // Resetting the port makes a closed listener report 0, the same as a default-constructed one.
  port_ = 0;
}

}  // namespace platform::net
