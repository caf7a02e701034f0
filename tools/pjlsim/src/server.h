#pragma once
// Runs the printers of the command line: one listener per printer, a thread per connection,
// the ready file while everyone listens, and a clean stop on request.
#include <functional>
#include <ostream>

#include "options.h"
#include "platform/clock.h"

namespace pjlsim {

// Returns the exit code: 0 after a stop request or when every printer served its connection
// (--once), 1 when a printer cannot listen or the ready file cannot be written, 2 for a bad
// profile or printer name.
int run_simulator(const Options& options, platform::Clock& clock, const std::function<bool()>& stop_requested,
                  std::ostream& errors);

}  // namespace pjlsim
