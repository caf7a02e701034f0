// Folder texts and file names of the installation (see install_folders.h).
#include "install_folders.h"

#include <vector>

#include "install_names.h"
#include "installer_context.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace install {
namespace {

bool ends_with(const std::string& text, const std::string& tail) {
  // False when the tail is longer than the text.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The folder made absolute and without "." and ".." parts, so containment can be compared.
std::string normal_folder(const std::string& folder) {
  std::string text = platform::fs::to_native_separators(folder);
  // A relative folder such as "data/x" is first joined to the current directory.
  if (text.empty() || text[0] != '/') text = platform::fs::join(platform::fs::current_directory(), text);
  std::string result;
  std::size_t start = 0;
  std::vector<std::string> parts;
  // "/opt/a/../b/./c" gives "/opt/b/c/". A ".." at the root stays at the root, and empty parts
  // from repeated slashes are dropped.
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    std::string part = text.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  for (const std::string& part : parts) result += "/" + part;
  // The final "/" keeps "/opt/a/" from being a prefix of "/opt/ab/".
  return result + "/";
}

bool contains(const std::string& outer, const std::string& inner) {
  const std::string a = normal_folder(outer);
  const std::string b = normal_folder(inner);
  // Both sides are normalised; the result is also true when they are equal, e.g. "/opt/a" holds
  // both "/opt/a" and "/opt/a/b".
  return b.compare(0, a.size(), a) == 0;
}

}  // namespace

std::string folder_text(const std::string& folder) {
  std::string text = platform::fs::to_native_separators(folder);
  // A separator is added only when missing, so an empty input gives "/".
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

std::string without_final_separator(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

std::string file_in(const std::string& folder, const std::string& name) {
  const std::string as_written = platform::fs::join(folder, name);
  // A path that exists is resolved; when no candidate exists, the joined path is returned
  // unresolved.
  if (platform::fs::exists(as_written)) return platform::fs::resolve(as_written);
  if (ends_with(name, ".exe")) {
    // e.g. "RavlinSvc.exe" is looked up as "RavlinSvc".
    const std::string bare = platform::fs::join(folder, name.substr(0, name.size() - 4));
    if (platform::fs::exists(bare)) return platform::fs::resolve(bare);
  }
  if (ends_with(name, ".dll")) {
    // e.g. "Fwgate.dll" is looked up as "Fwgate.so".
    const std::string shared = platform::fs::join(folder, name.substr(0, name.size() - 4) + ".so");
    if (platform::fs::exists(shared)) return platform::fs::resolve(shared);
  }
  return as_written;
}

std::string program_name_like(const std::string& base, const std::string& like) {
  // The last four characters are lowercased, so "Install.EXE" gives base plus ".exe"; a name under
  // four characters never does.
  std::string tail = like.size() >= 4 ? like.substr(like.size() - 4) : std::string();
  for (char& c : tail) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return tail == ".exe" ? base + ".exe" : base;
}

std::optional<std::string> default_install_folder(RegistryAccess& registry) {
  auto value = registry.get_value(platform::RootKey::LocalMachine, kWindowsKey, kProgramFilesValue);
  // Only a non-empty string value is used; a missing value or one of another type gives nullopt.
  if (!value || value->type != platform::ValueType::String) return std::nullopt;
  const std::string program_files = value->as_string();
  if (program_files.empty()) return std::nullopt;
  // The outer folder_text also converts the separators of the subfolder and ensures one final
  // separator.
  return folder_text(folder_text(program_files) + kDefaultInstallSubfolder);
}

std::string system_folder(const platform::Machine& machine) {
  return folder_text(platform::fs::join(machine.windows_directory(), "system32"));
}

std::string temp_folder(const platform::Machine& machine) {
  return folder_text(platform::fs::join(machine.directory(), "temp"));
}

bool is_safe_install_folder(const std::string& folder, const platform::Machine& machine,
                            const std::string& protected_folder, std::string* why) {
  const std::string normal = normal_folder(folder);
  std::string reason;
  // The checks run in order, and the first reason found is the one reported.
  if (normal == "/") {
    reason = "it is the root folder";
  } else if (contains(folder, machine.directory())) {
    reason = "it holds the machine directory";
  } else if (!protected_folder.empty() && contains(folder, protected_folder)) {
    reason = "it holds the installation media";
  }
  if (reason.empty()) return true;
  // why is written only on refusal, and only when it is not null.
  if (why != nullptr) *why = "the folder " + folder + " cannot be an installation folder: " + reason;
  return false;
}

}  // namespace install
