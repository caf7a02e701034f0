#pragma once
// The settings program's start-up steps before its main dialog opens.
#include <optional>

#include "agent/settings_registry.h"
#include "platform/machine.h"
#include "platform/named_mutex.h"

namespace zencfg {

inline constexpr const char* kSingleInstanceMutex = "Zentari";

// The program's own mutex, owned; nullopt when it cannot be created or another settings program
// holds it (the new instance then ends at once, showing nothing).
std::optional<platform::NamedMutex> take_single_instance(const platform::Machine& machine);

// Makes "Install Dir" the current folder when the settings key already existed and the value is
// not empty. True when the folder was changed.
bool enter_install_dir(const ravlin::SettingsRegistry& settings);

}  // namespace zencfg
