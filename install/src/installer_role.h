#pragma once
// The one program serves three roles, chosen by the base name of its own file.
#include <string>

namespace install {

enum class Role { Installer, UninstallFirstPhase, UninstallSecondPhase, IllegalName };

// "Install", "uninstall", "unins" (any case, with or without ".exe"); anything else is illegal.
Role role_of(const std::string& program_path);

}  // namespace install
