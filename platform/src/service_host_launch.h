#pragma once
// Starting the host that runs one service's program (internal to the platform library; the
// launch itself is an OS call, everything around it is portable).
#include <string>
#include <vector>

#include "platform/services.h"

namespace platform {
class Machine;

// The machine's service host program ("zsvchost" beside the platform library).
inline constexpr const char* kServiceHostProgram = "zsvchost";

// Starts the host for `name`, detached from the caller (its own session, not the caller's
// child). `token` marks the status records this start writes. Returns once the host program
// runs, or the reason it could not be started.
ServiceResult launch_service_host(const Machine& machine, const std::string& name, const std::string& token,
                                  const std::vector<std::string>& arguments);

}  // namespace platform
