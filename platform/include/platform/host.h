#pragma once
// Facts about the machine the programs report: computer name and OS version (as seeded into the
// emulated registry by initialise_machine).
#include <string>

#include "platform/export.h"

namespace platform {

class MachineContext;

struct OsVersion {
  unsigned major = 10;
  unsigned minor = 0;
  unsigned build = 19045;
};

// The computer name: the registry's ComputerName value, else the host name in upper case.
ZENTARI_PLATFORM_API std::string computer_name(const MachineContext& machine);
ZENTARI_PLATFORM_API OsVersion os_version(const MachineContext& machine);

}  // namespace platform
