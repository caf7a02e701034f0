#pragma once
// The emulated machine's registry, kept in a database file so several processes can read and
// write it at once. Internal to the platform library: programs reach it through
// MachineContext::open_registry().
#include <memory>
#include <string>

#include "platform/registry.h"
#include "platform/status.h"

namespace platform {

// Opens the registry database at `database_path`, creating it (and its tables) when missing.
// Corrupt when the file is not a registry database; Busy when another process held it for longer
// than the wait; IoError otherwise.
Result<std::unique_ptr<Registry>> open_emulated_registry(const std::string& database_path);

}  // namespace platform
