// Start-up steps of the settings program.
#include "startup.h"

#include <cstdio>
#include <string>

#include "platform/fs.h"
#include "registry_values.h"

namespace zencfg {

std::optional<platform::NamedMutex> take_single_instance(const platform::Machine& machine) {
  auto mutex = platform::NamedMutex::create(machine, kSingleInstanceMutex, true);
  if (!mutex || mutex->already_existed()) return std::nullopt;
  return std::move(*mutex);
}

bool enter_install_dir(const ravlin::SettingsRegistry& settings) {
  std::string folder;
  // The accessor creates a missing key and then reads nothing, as the program's first open does.
  if (!settings.ReadString(registry_value::kInstallDir, kInstallDirBuffer, folder) || folder.empty()) return false;
  if (!platform::fs::set_current_directory(folder)) {
    std::fprintf(stderr, "zencfg: cannot make the installation folder current\n");
    return false;
  }
  return true;
}

}  // namespace zencfg
