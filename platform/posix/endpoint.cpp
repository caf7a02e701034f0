// Named endpoints as local sequenced-packet sockets in the abstract namespace: the kernel keeps
// message boundaries (one request, one reply), the name vanishes with its holder (no stale socket
// file after a crash), and no path length limit applies to deep machine directories. The name
// is made from a hash of the machine directory and the folded endpoint name, so two machines
// on one host never meet.
#include "platform/endpoint.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "local_socket.h"
#include "os_error.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr int kListenBacklog = 16;
// Longer endpoint names are replaced by their hash to fit the socket address.
constexpr std::size_t kMaxPlainName = 64;

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hex64(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The abstract socket name (without its leading NUL) of an endpoint.
std::string abstract_name(const Machine& machine, const std::string& name) {
  std::string folded = text::fold(name);
  std::string part = folded.size() > kMaxPlainName ? "#" + hex64(fnv1a(folded)) : folded;
  return "zentari/" + hex64(fnv1a(machine.directory())) + "/" + part;
}

socklen_t fill_address(sockaddr_un& address, const std::string& name) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);  // sun_path[0] == 0: abstract
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}


}  // namespace

namespace local_socket {

bool wait_readable(int fd, std::int64_t timeout_ms, bool end_on_signal) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    int rc = ::poll(&entry, 1, timeout_ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeout_ms, 1 << 30)));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR || end_on_signal) return false;
  }
}

std::optional<std::string> receive(int fd, std::int64_t timeout_ms) {
  if (!wait_readable(fd, timeout_ms)) return std::nullopt;
  std::string buffer(kMaxEndpointMessage, '\0');
  ssize_t n;
  do {
    n = ::recv(fd, buffer.data(), buffer.size(), 0);  // a longer message is cut to the buffer
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;  // closed by the peer, or an error
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

bool send(int fd, const std::string& text) {
  std::size_t length = std::min(text.size(), kMaxEndpointMessage);
  ssize_t n;
  do {
    n = ::send(fd, text.data(), length, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(length);
}

Result<int> listen_on(const std::string& name) {
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    const int code = errno;
    return Status::error(posix::code_of_errno(code), std::string("cannot make a socket: ") + std::strerror(code));
  }
  sockaddr_un address{};
  socklen_t length = fill_address(address, name);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EADDRINUSE) return Status::error(Status::Code::Busy, "the name is held by another program");
    return Status::error(posix::code_of_errno(code), std::string("cannot claim the name: ") + std::strerror(code));
  }
  if (::listen(fd, kListenBacklog) != 0) {
    const int code = errno;
    ::close(fd);
    return Status::error(posix::code_of_errno(code), std::string("cannot listen: ") + std::strerror(code));
  }
  return fd;
}

int connect_to(const std::string& name) {
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  socklen_t length = fill_address(address, name);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int accept_from(int listen_fd) {
  int fd;
  do {
    fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string endpoint_name(const Machine& machine, const std::string& name) { return abstract_name(machine, name); }

}  // namespace local_socket

Endpoint::Request::Request(int fd, std::string text) : fd_(fd), text_(std::move(text)) {}
Endpoint::Request::Request(Request&& other) noexcept : fd_(std::exchange(other.fd_, -1)), text_(std::move(other.text_)) {}
Endpoint::Request& Endpoint::Request::operator=(Request&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    text_ = std::move(other.text_);
  }
  return *this;
}
Endpoint::Request::~Request() {
  if (fd_ >= 0) ::close(fd_);
}

bool Endpoint::Request::reply(const std::string& text) {
  if (fd_ < 0) return false;
  bool sent = local_socket::send(fd_, text);
  ::close(fd_);
  fd_ = -1;
  return sent;
}

Result<std::unique_ptr<Endpoint>> Endpoint::listen(const Machine& machine, const std::string& name) {
  Result<int> fd = local_socket::listen_on(abstract_name(machine, name));
  if (!fd) return fd.status();
  return std::unique_ptr<Endpoint>(new Endpoint(*fd));
}

Endpoint::~Endpoint() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<Endpoint::Request> Endpoint::next_request(std::int64_t timeout_ms) {
  if (!local_socket::wait_readable(fd_, timeout_ms, true)) return std::nullopt;
  int connection = local_socket::accept_from(fd_);
  if (connection < 0) return std::nullopt;
  // The sender writes its request right after connecting; one that does not is dropped.
  constexpr std::int64_t kRequestWaitMs = 1000;
  std::optional<std::string> text = local_socket::receive(connection, kRequestWaitMs);
  if (!text) {
    ::close(connection);
    return std::nullopt;
  }
  return Request(connection, std::move(*text));
}

Result<std::string> call_endpoint(const Machine& machine, const std::string& name, const std::string& request,
                                  std::int64_t timeout_ms) {
  int fd = local_socket::connect_to(abstract_name(machine, name));
  if (fd < 0) return Status::error(Status::Code::NotFound, "no program answers at \"" + name + "\"");
  Result<std::string> reply = Status::error(Status::Code::Unavailable, "cannot send to \"" + name + "\"");
  if (local_socket::send(fd, request)) {
    std::optional<std::string> received = local_socket::receive(fd, timeout_ms);
    if (received) {
      reply = std::move(*received);
    } else {
      reply = Status::error(Status::Code::Unavailable, "no reply from \"" + name + "\"");
    }
  }
  ::close(fd);
  return reply;
}

}  // namespace platform
