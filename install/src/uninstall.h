#pragma once
// Removal in two phases: the first stops and unregisters what runs, keeps the data and settings
// files and leaves a RunOnce entry; the second, at the next log-on, removes the rest and the
// temporary copy of the uninstaller.
#include <optional>
#include <string>

#include "extend_settings.h"
#include "installer_context.h"

namespace install {

// How the uninstaller was asked to run, from its argument text.
struct UninstallRequest {
  bool run = false;        // false: the arguments ask for nothing it knows; it ends at once
  bool ask = true;         // ask "Uninstall Zentari?" and show the closing message
  std::string folder;      // from "-r FOLDER"; empty: "Install Dir"
};
UninstallRequest parse_uninstall_arguments(const std::string& argument_text);

// "Install Dir" with a final separator; nullopt when it cannot be read.
std::optional<std::string> installed_folder(RegistryAccess& registry);

// The first phase on context.folders.install; returns the error position (0 for success).
int run_uninstall_first_phase(InstallerContext& context, const ExtendSettings& extend);
// The second phase on context.folders.install.
void run_uninstall_second_phase(InstallerContext& context);

// The RunOnce value the first phase leaves for the second.
std::string second_phase_command(const std::string& second_phase_program, const std::string& install_folder);

}  // namespace install
