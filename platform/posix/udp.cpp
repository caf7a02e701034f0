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
namespace {

sockaddr_in to_sockaddr(const SocketAddress& target) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(target.address);
  address.sin_port = htons(target.port);
  return address;
}

int poll_timeout(std::int64_t wait_ms) {
  if (wait_ms < 0) return -1;
  return wait_ms > INT_MAX ? INT_MAX : static_cast<int>(wait_ms);
}

}  // namespace

std::string SocketAddress::dotted() const {
  in_addr in{};
  in.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

std::optional<SocketAddress> SocketAddress::from_dotted(const std::string& text, std::uint16_t port) {
  in_addr in{};
  if (text.find('\0') != std::string::npos || ::inet_pton(AF_INET, text.c_str(), &in) != 1) return std::nullopt;
  return SocketAddress{ntohl(in.s_addr), port};
}

StopEvent::StopEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopEvent::~StopEvent() {
  if (fd_ >= 0) ::close(fd_);
}

void StopEvent::set() {
  if (fd_ < 0) return;
  // The counter only grows, so the descriptor stays readable until reset() drains it.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void StopEvent::reset() {
  if (fd_ < 0) return;
  std::uint64_t value = 0;
  [[maybe_unused]] const ssize_t got = ::read(fd_, &value, sizeof value);
}

bool StopEvent::is_set() const { return wait(0); }

bool StopEvent::wait(std::int64_t wait_ms) const {
  if (fd_ < 0) return false;
  pollfd entry{fd_, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, poll_timeout(wait_ms));
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & POLLIN) != 0;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

UdpSocket::~UdpSocket() { close(); }

std::optional<UdpSocket> UdpSocket::create(int* error_code) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error_code) *error_code = errno;
    return std::nullopt;
  }
  return UdpSocket(fd);
}

bool UdpSocket::bind(std::uint16_t port, const std::string& address, int* error_code) {
  const auto target = SocketAddress::from_dotted(address, port);
  if (!target) {
    if (error_code) *error_code = EINVAL;
    return false;
  }
  const sockaddr_in native = to_sockaddr(*target);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&native), sizeof native) != 0) {
    if (error_code) *error_code = errno;
    return false;
  }
  return true;
}

std::uint16_t UdpSocket::local_port() const {
  sockaddr_in native{};
  socklen_t length = sizeof native;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&native), &length) != 0) return 0;
  return ntohs(native.sin_port);
}

bool UdpSocket::set_non_blocking() {
  const int flags = ::fcntl(fd_, F_GETFL);
  return flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0;
}

void UdpSocket::set_receive_buffer(int bytes) {
  // The forced variant passes the system's cap where the process may; the plain one otherwise.
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
}

bool UdpSocket::enable_broadcast() {
  const int on = 1;
  return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

WaitResult UdpSocket::wait_readable(std::int64_t wait_ms, const StopEvent* stop) const {
  pollfd entries[2] = {{fd_, POLLIN, 0}, {stop ? stop->native_handle() : -1, POLLIN, 0}};
  const nfds_t count = (stop && stop->valid()) ? 2 : 1;
  int ready;
  do {
    ready = ::poll(entries, count, poll_timeout(wait_ms));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return WaitResult::Failed;
  if (count == 2 && (entries[1].revents & POLLIN)) return WaitResult::Stopped;
  if (ready == 0) return WaitResult::TimedOut;
  if (entries[0].revents & POLLNVAL) return WaitResult::Failed;
  return WaitResult::Readable;
}

long UdpSocket::receive(char* buffer, std::size_t size, SocketAddress* from, int* error_code) const {
  sockaddr_in native{};
  socklen_t length = sizeof native;
  ssize_t got;
  do {
    got = ::recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&native), &length);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    if (error_code) *error_code = errno;
    return -1;
  }
  if (from) *from = SocketAddress{ntohl(native.sin_addr.s_addr), ntohs(native.sin_port)};
  return static_cast<long>(got);
}

long UdpSocket::send_to(const char* data, std::size_t size, const SocketAddress& to, int* error_code) const {
  const sockaddr_in native = to_sockaddr(to);
  ssize_t sent;
  do {
    sent = ::sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&native), sizeof native);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    if (error_code) *error_code = errno;
    return -1;
  }
  return static_cast<long>(sent);
}

void UdpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool would_block(int error_code) { return error_code == EAGAIN || error_code == EWOULDBLOCK; }

}  // namespace platform::net
