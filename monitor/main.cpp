// orvek: the device monitor. One polling pass per start; the argument text is the profile name.
#include <cstdio>
#include <exception>
#include <string>

#include "monitor_run.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/process.h"

// Builds the monitor's environment from the machine, clock, executable folder and computer name,
// then runs one polling pass with the argument text as the profile name. When no machine directory
// can be found, the reason goes to stderr and the process exits with the nothing-done code. Any
// exception thrown during setup or the run is also written to stderr and ends with that same code,
// so no exception leaves main.
int main(int argc, char** argv) {
  try {
    auto machine = platform::Machine::from_environment();
    if (!machine) {
      std::fprintf(stderr, "orvek: no machine directory: %s\n", machine.status().message().c_str());
      return orvek::kExitNothingDone;
    }
    const std::string profile = platform::program_argument_text(argc, argv);
    orvek::MonitorEnvironment environment{*machine, platform::system_clock(),
                                          platform::fs::executable_directory(),
                                          platform::computer_name(*machine)};
    return orvek::run_monitor(profile, environment);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvek: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "orvek: unexpected failure\n");
  }
  return orvek::kExitNothingDone;
}
