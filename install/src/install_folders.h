#pragma once
// Folder texts and file names as the installer uses them: every folder ends with a separator; a
// program named "X.exe" is the file "X" where programs carry no extension, and a library
// "X.dll" the file "X.so".
#include <optional>
#include <string>

namespace platform {
class Machine;
}

namespace install {

class RegistryAccess;

// The folder with native separators and one final separator.
std::string folder_text(const std::string& folder);
// The folder without its final separator ("Install Dir").
std::string without_final_separator(const std::string& folder);

// The file in `folder` that stands for `name`: the name as written, else without ".exe", else
// with ".so" for ".dll". The name as written when none exists.
std::string file_in(const std::string& folder, const std::string& name);

// `base` with ".exe" when the program `like` carries it, as programs are named on this system.
std::string program_name_like(const std::string& base, const std::string& like);

// "ProgramFilesDir" plus "Velmora\Zentari\"; nullopt when that value cannot be read.
std::optional<std::string> default_install_folder(RegistryAccess& registry);
std::string system_folder(const platform::Machine& machine);
std::string temp_folder(const platform::Machine& machine);

// Whether everything in `folder` may be deleted by an installation or removal: not the root, not
// the machine directory or a folder holding it, not a folder holding `protected_folder` (the
// installation media). *why says what is wrong.
bool is_safe_install_folder(const std::string& folder, const platform::Machine& machine,
                            const std::string& protected_folder, std::string* why);

}  // namespace install
