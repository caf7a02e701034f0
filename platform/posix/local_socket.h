#pragma once
// Local sequenced-packet sockets shared by the named endpoints and the service manager's
// control channel (internal to the platform library).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/status.h"

namespace platform {
class Machine;
}

namespace platform::local_socket {

// Waits for input (or the peer's end); false on timeout, and on a signal when `end_on_signal`
// (so a program's stop request ends its wait at once). A negative timeout waits without limit.
bool wait_readable(int fd, std::int64_t timeout_ms, bool end_on_signal = false);
// One message, cut to kMaxEndpointMessage; nullopt on timeout, error or the peer's end.
std::optional<std::string> receive(int fd, std::int64_t timeout_ms);
bool send(int fd, const std::string& text);
// The listening descriptor; Busy when another program holds the name.
Result<int> listen_on(const std::string& abstract_name);
int connect_to(const std::string& abstract_name);
int accept_from(int listen_fd);
// The socket name of a machine's endpoint.
std::string endpoint_name(const Machine& machine, const std::string& name);

}  // namespace platform::local_socket
