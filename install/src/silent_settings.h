#pragma once
// Applying a silent install's options to the agent settings key, then creating the "Default"
// values that are still absent.
#include <cstdint>
#include <string>
#include <vector>

#include "silent_options.h"

namespace install {

class RegistryAccess;

struct SilentSettingsResult {
  bool ok = true;              // false: a registry write failed (the silent install ends with 12)
  bool settings_only = false;  // "-d" was given: no copy and no registration
};

// The port an option value names: its leading decimal digits, or the default when that is not
// between 1 and 65535.
std::uint32_t port_from_option(const std::string& value);

SilentSettingsResult apply_silent_settings(RegistryAccess& registry, const std::vector<SilentOption>& options);

}  // namespace install
