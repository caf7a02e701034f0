#pragma once
// Facts about the machine the programs report: computer name and OS version (as seeded into the
// emulated registry by initialise_machine).
#include <string>

namespace platform {

class Machine;

struct OsVersion {
  unsigned major = 10;
  unsigned minor = 0;
  unsigned build = 19045;
};

// The computer name: the registry's ComputerName value, else the host name in upper case.
std::string computer_name(const Machine& machine);
OsVersion os_version(const Machine& machine);

}  // namespace platform
