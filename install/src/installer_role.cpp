// Choosing the role by the program's own file name.
#include "installer_role.h"

#include <algorithm>

#include "platform/fs.h"

namespace install {

// The name is lowered and stripped before comparing, so a full path in any case picks the same
// role as its bare name.
Role role_of(const std::string& program_path) {
  std::string base = platform::fs::file_name_of(program_path);
  // Only the ASCII capitals A to Z are folded, one byte at a time.
  std::transform(base.begin(), base.end(), base.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  // One trailing ".exe" is cut: "UNINS.EXE" becomes "unins", but "unins.exe.exe" stays "unins.exe"
  // and is illegal, as is a bare ".exe".
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".exe") == 0) base.resize(base.size() - 4);
  if (base == "install") return Role::Installer;
  if (base == "uninstall") return Role::UninstallFirstPhase;
  if (base == "unins") return Role::UninstallSecondPhase;
  return Role::IllegalName;
}

}  // namespace install
