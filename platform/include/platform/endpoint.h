#pragma once
// Named endpoints of the emulated machine: a program claims a name and answers short requests
// sent to it by other programs of the same machine. On Windows a resident program is found
// through its hidden window or a control channel; here the endpoint plays that part (the
// scheduler's exit request, the service manager's control channel).
//
// A request and its reply are each one message of at most kMaxEndpointMessage bytes; longer
// messages are cut. Every wait is bounded by the caller's timeout, so a peer that never answers
// cannot hold the caller.
#include "platform/export.h"
#include "platform/status.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Machine;

inline constexpr std::size_t kMaxEndpointMessage = 4096;

class ZENTARI_PLATFORM_API Endpoint {
 public:
  // One request that has arrived; reply() answers it (at most once; the destructor closes the
  // connection without an answer when nobody replied).
  class Request {
   public:
    Request(int fd, std::string text);
    Request(Request&&) noexcept;
    Request& operator=(Request&&) noexcept;
    ~Request();
    const std::string& text() const { return text_; }
    bool reply(const std::string& text);

   private:
    int fd_ = -1;
    std::string text_;
  };

  // Claims `name` on the machine. Fails (Busy) when another live program holds it. The name
  // compares without regard to case.
  static Result<std::unique_ptr<Endpoint>> listen(const Machine& machine, const std::string& name);
  ~Endpoint();
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  // Waits at most `timeout_ms` real milliseconds (negative: without limit) for the next request;
  // a signal (a request to stop the program) ends the wait early without a request.
  std::optional<Request> next_request(std::int64_t timeout_ms);
  // The descriptor to wait on for requests (for programs that wait on several things).
  int native_handle() const { return fd_; }

 private:
  explicit Endpoint(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Sends `request` to the endpoint `name` and waits at most `timeout_ms` real milliseconds for
// the reply. Fails when nobody holds the name (NotFound) or no reply came (Unavailable).
ZENTARI_PLATFORM_API Result<std::string> call_endpoint(const Machine& machine, const std::string& name,
                                                       const std::string& request, std::int64_t timeout_ms);

}  // namespace platform
