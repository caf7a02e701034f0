// UDP sockets and the stop event over poll(2) and eventfd(2).
#include "platform/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform::net {

// Holds the eventfd; unlike UdpSocket's handle it does not close it, StopEvent's destructor does.
struct StopEvent::Handle {
  int fd = -1;
};

// Owns the socket descriptor and closes it on destruction, so a moved-over, reset or destroyed
// UdpSocket releases it without an explicit call.
struct UdpSocket::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

sockaddr_in to_sockaddr(const SocketAddress& target) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(target.address);
  address.sin_port = htons(target.port);
  return address;
}

// Maps a wait to poll's int timeout: a negative wait becomes -1 (no limit), and anything above
// INT_MAX is capped, e.g. 5000000000 becomes 2147483647.
int poll_timeout(std::int64_t wait_ms) {
  if (wait_ms < 0) return -1;
  return wait_ms > INT_MAX ? INT_MAX : static_cast<int>(wait_ms);
}

// A failure of `what` with the system's reason, made here so no caller sees errno.
Status socket_failure(const std::string& what, int error) {
  // Each errno matches at most one test below; an unlisted error stays IoError.
  Status::Code code = Status::Code::IoError;
  if (error == EACCES || error == EPERM) code = Status::Code::AccessDenied;
  if (error == EADDRINUSE || error == EAGAIN || error == EWOULDBLOCK) code = Status::Code::Busy;
  if (error == EINVAL) code = Status::Code::InvalidArgument;
  if (error == ENETUNREACH || error == EHOSTUNREACH || error == ECONNREFUSED) code = Status::Code::Unavailable;
  return Status::error(code, what + ": " + std::strerror(error));
}

}  // namespace

std::string SocketAddress::dotted() const {
  in_addr in{};
  in.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

// Rejects text with an embedded NUL, since c_str() would hand inet_pton only the part before it;
// the address is kept in host byte order.
std::optional<SocketAddress> SocketAddress::from_dotted(const std::string& text, std::uint16_t port) {
  in_addr in{};
  if (text.find('\0') != std::string::npos || ::inet_pton(AF_INET, text.c_str(), &in) != 1) return std::nullopt;
  return SocketAddress{ntohl(in.s_addr), port};
}

// The descriptor is -1 when eventfd fails, which valid() reports and every member checks.
// Non-blocking, so reset() returns at once on a zero counter.
StopEvent::StopEvent() : handle_(std::make_unique<Handle>()) { handle_->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

StopEvent::~StopEvent() {
  if (handle_->fd >= 0) ::close(handle_->fd);
}

bool StopEvent::valid() const { return handle_->fd >= 0; }

void StopEvent::set() {
  if (handle_->fd < 0) return;
  // The counter only grows, so the descriptor stays readable until reset() drains it.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(handle_->fd, &one, sizeof one);
}

// One read returns the whole counter and sets it to zero, so any number of set() calls are undone
// together.
void StopEvent::reset() {
  if (handle_->fd < 0) return;
  std::uint64_t value = 0;
  [[maybe_unused]] const ssize_t got = ::read(handle_->fd, &value, sizeof value);
}

// A zero wait makes poll return at once.
bool StopEvent::is_set() const { return wait(0); }

// A negative wait blocks until the event is set; after EINTR, poll is called again with the whole
// timeout.
bool StopEvent::wait(std::int64_t wait_ms) const {
  if (handle_->fd < 0) return false;
  pollfd entry{handle_->fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, poll_timeout(wait_ms));
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & POLLIN) != 0;
}

// Defined here, where Handle is complete, as unique_ptr's deleter needs.
UdpSocket::UdpSocket() = default;
UdpSocket::UdpSocket(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
UdpSocket::UdpSocket(UdpSocket&& other) noexcept = default;
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept = default;
UdpSocket::~UdpSocket() = default;

Result<UdpSocket> UdpSocket::create() {
  // SOCK_CLOEXEC keeps the socket out of programs this process starts.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return socket_failure("UDP socket", errno);
  auto handle = std::make_unique<Handle>();
  handle->fd = fd;
  return UdpSocket(std::move(handle));
}

// handle_ is null after close(), on a default-constructed socket and on a moved-from one.
bool UdpSocket::is_open() const { return handle_ && handle_->fd >= 0; }

Status UdpSocket::bind(std::uint16_t port, const std::string& address) {
  const std::string where = address + ":" + std::to_string(port);
  if (!is_open()) return Status::error(Status::Code::InvalidArgument, "bind " + where + ": the socket is closed");
  const auto target = SocketAddress::from_dotted(address, port);
  if (!target) return Status::error(Status::Code::InvalidArgument, "bind " + where + ": not a dotted IPv4 address");
  const sockaddr_in native = to_sockaddr(*target);
  if (::bind(handle_->fd, reinterpret_cast<const sockaddr*>(&native), sizeof native) != 0) {
    return socket_failure("bind " + where, errno);
  }
  return {};
}

// After binding port 0, this gives the port the system chose; 0 means the socket is closed or
// getsockname failed.
std::uint16_t UdpSocket::local_port() const {
  sockaddr_in native{};
  socklen_t length = sizeof native;
  if (!is_open() || ::getsockname(handle_->fd, reinterpret_cast<sockaddr*>(&native), &length) != 0) return 0;
  return ntohs(native.sin_port);
}

Status UdpSocket::set_non_blocking() {
  if (!is_open()) return Status::error(Status::Code::InvalidArgument, "the socket is closed");
  const int flags = ::fcntl(handle_->fd, F_GETFL);
  // Keeps the other status flags by OR-ing O_NONBLOCK into those read.
  if (flags < 0 || ::fcntl(handle_->fd, F_SETFL, flags | O_NONBLOCK) != 0) return socket_failure("non-blocking mode", errno);
  return {};
}

// Neither setsockopt failure is reported; the buffer then keeps its size.
void UdpSocket::set_receive_buffer(int bytes) {
  if (!is_open()) return;
  // The forced variant passes the system's cap where the process may; the plain one otherwise.
  if (::setsockopt(handle_->fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0) {
    ::setsockopt(handle_->fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
}

Status UdpSocket::enable_broadcast() {
  const int on = 1;
  if (!is_open() || ::setsockopt(handle_->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    // A closed socket is reported as EINVAL, so the Status code is InvalidArgument.
    return socket_failure("broadcast", is_open() ? errno : EINVAL);
  }
  return {};
}

WaitResult UdpSocket::wait_readable(std::int64_t wait_ms, const StopEvent* stop) const {
  if (!is_open()) return WaitResult::Failed;
  // Without a valid stop event, poll watches the socket alone; the second entry's -1 lies outside
  // count.
  const bool with_stop = stop != nullptr && stop->valid();
  pollfd entries[2] = {{handle_->fd, POLLIN, 0}, {with_stop ? stop->handle_->fd : -1, POLLIN, 0}};
  const nfds_t count = with_stop ? 2 : 1;
  int ready;
  do {
    ready = ::poll(entries, count, poll_timeout(wait_ms));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return WaitResult::Failed;
  // A set stop event wins over a readable socket.
  if (with_stop && (entries[1].revents & POLLIN)) return WaitResult::Stopped;
  if (ready == 0) return WaitResult::TimedOut;
  if (entries[0].revents & POLLNVAL) return WaitResult::Failed;
  return WaitResult::Readable;
}

Result<std::size_t> UdpSocket::receive(char* buffer, std::size_t size, SocketAddress* from) const {
  if (!is_open()) return Status::error(Status::Code::InvalidArgument, "receive: the socket is closed");
  sockaddr_in native{};
  socklen_t length = sizeof native;
  ssize_t got;
  do {
    // On a datagram socket, a message longer than size is cut to size and the rest is lost.
    got = ::recvfrom(handle_->fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&native), &length);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return socket_failure("receive", errno);
  // from is written only on success, in host byte order.
  if (from) *from = SocketAddress{ntohl(native.sin_addr.s_addr), ntohs(native.sin_port)};
  return static_cast<std::size_t>(got);
}

Result<std::size_t> UdpSocket::send_to(const char* data, std::size_t size, const SocketAddress& to) const {
  if (!is_open()) return Status::error(Status::Code::InvalidArgument, "send: the socket is closed");
  const sockaddr_in native = to_sockaddr(to);
  ssize_t sent;
  do {
    sent = ::sendto(handle_->fd, data, size, 0, reinterpret_cast<const sockaddr*>(&native), sizeof native);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return socket_failure("send to " + to.dotted() + ":" + std::to_string(to.port), errno);
  return static_cast<std::size_t>(sent);
}

// Destroys the handle, which closes the descriptor; later calls see is_open() false and fail or do
// nothing.
void UdpSocket::close() { handle_.reset(); }

}  // namespace platform::net
