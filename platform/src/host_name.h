#pragma once
// The host's own name as the computer name of the emulated machine: upper case, at most
// kMaxPathChars characters, "" when the system does not tell it. Shared by the host facts and the
// machine initialisation; each operating system implements it.
#include <string>

namespace platform::os {

std::string upper_case_host_name();

}  // namespace platform::os
