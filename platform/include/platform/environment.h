#pragma once
// The environment variables of this process. Programs read their few switches (the machine
// directory, the time scale) through the C library; tests and tools that must set or clear one
// for the programs they start go through here, so no caller needs the system's own calls.
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

// The variable's value; nullopt when it is not set (an empty value is set).
ZENTARI_PLATFORM_API std::optional<std::string> environment_variable(const std::string& name);
// Sets the variable, or removes it when `value` is nullopt. A name that is empty or holds '=',
// and a value that holds a NUL character, are refused.
ZENTARI_PLATFORM_API Status set_environment_variable(const std::string& name, const std::optional<std::string>& value);

}  // namespace platform
