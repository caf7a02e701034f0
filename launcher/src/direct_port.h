#pragma once
// Which printer ports count as "directly attached" for the status monitor: the parallel ports and
// the USB ports of the maker's port driver. The old system generation names its USB ports
// "VMUSB" / "VMUSB_..."; the current one "USB" and three digits.
#include <string_view>

#include "platform/host.h"

namespace launcher {

enum class SystemGeneration { Old, Current };

// A 4.x system with a non-zero minor version is the old generation; everything else is current.
SystemGeneration generation_of(const platform::OsVersion& version);

bool is_direct_port(std::string_view port_name, SystemGeneration generation);

}  // namespace launcher
