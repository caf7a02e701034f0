#pragma once
// "ExtendSetting.ini": the installer's title and version text, programs of the installation to
// open after copying, and files to delete afterwards. The file comes with the installation media
// and is not trusted: a damaged file, or one that names anything outside the installation
// folder, is refused whole, before the installer changes anything.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace install {

inline constexpr std::size_t kMaxTitleChars = 127;
inline constexpr std::size_t kMaxVersionChars = 31;
inline constexpr std::size_t kMaxDeleteListChars = 255;
// The file is small; anything bigger is not one of ours.
inline constexpr std::size_t kMaxExtendSettingsBytes = 64 * 1024;
// "WaitAfterExecution" beyond this is cut to it, so a bad value cannot hang the installation.
inline constexpr std::uint32_t kMaxWaitAfterExecutionMs = 600000;

struct ExecuteEntry {
  std::string file;        // a file name of the installation folder
  std::string parameters;  // handed to it as they stand
};

struct ExtendSettings {
  std::optional<std::string> title;    // "TitleOfInstaller", when set
  std::optional<std::string> version;  // "Version", when set
  std::vector<ExecuteEntry> execute;   // section "Execute", in file order
  std::uint32_t wait_after_execution_ms = 0;
  std::vector<std::string> delete_files;  // "Delete" "files", in order

  std::string title_or_default() const;
  std::string version_or_default() const;
};

struct ExtendSettingsRead {
  bool ok = true;     // false: the file is refused (error says why)
  bool found = false; // the file exists
  std::string error;
  ExtendSettings settings;
};

// Reads the file; a missing file gives the defaults and no extension steps.
ExtendSettingsRead read_extend_settings(const std::string& path);

// Whether `name` is a plain file name that stays inside the folder it is looked up in.
bool is_plain_file_name(const std::string& name);

}  // namespace install
