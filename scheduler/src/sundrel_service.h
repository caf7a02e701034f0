#pragma once
// The service host as a service: service main, control handler and status reports around the
// keeper of keeper.h.
#include <string>

namespace scheduler {

// The name the host gives the service dispatcher and its control handler. The installer
// registers the service as "KalviSvc".
inline constexpr const char* kSundrelServiceName = "Velmora Spool Service";

// The whole program: hands the service main to the dispatcher. Started by hand (not by the
// service manager) it writes the dispatcher's error to standard output and returns that code.
int run_sundrel();

}  // namespace scheduler
