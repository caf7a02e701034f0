// zmachine init: creates the machine's folders and seeds the system values in its registry.
#include <iostream>

#include "commands.h"

namespace {

// Printed for help. init itself takes no arguments.
constexpr const char* kUsage =
    "usage: zmachine init\n"
    "\n"
    "Creates the machine directory with its folders (windows, objects, spool, programs) and\n"
    "seeds the registry with the system values the programs read: program-files folder, OS\n"
    "version, code pages and computer name. Values already present are kept, so running it\n"
    "again is harmless.\n";

}  // namespace

int run_init_command(const platform::Machine& machine, const std::vector<std::string>& args) {
  if (wants_help(args)) {
    std::cout << kUsage;
    return kExitOk;
  }
  // Any argument other than a first "--help" or "-h" is a usage error, and nothing is created.
  if (!args.empty()) {
    std::cerr << "zmachine init: unexpected argument \"" << args.front() << "\" (see zmachine init --help)\n";
    return kExitUsage;
  }
  // A failure reported by initialise_machine ends with kExitFailure (3) and its message on one
  // line.
  if (platform::Status status = platform::initialise_machine(machine); !status) {
    std::cerr << "zmachine init: " << status.message() << "\n";
    return kExitFailure;
  }
  std::cout << "machine ready: " << machine.directory() << "\n";
  return kExitOk;
}
