#pragma once
// The host's own name as the computer name of the emulated machine: upper case, at most
// kMaxPathChars characters. Shared by the host facts and the machine initialisation.
#include <string>

namespace platform::posix {

std::string upper_case_host_name();

}  // namespace platform::posix
