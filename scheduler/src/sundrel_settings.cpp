// Reading "sundrel.ini".
#include "sundrel_settings.h"

#include <charconv>

#include "platform/ini.h"
#include "platform/limits.h"
#include "rules_file.h"

namespace scheduler {
namespace {

// The buffer bound is one path plus its NUL, so every value read from this file is cut to
// kMaxPathChars.
constexpr std::size_t kValueBuffer = platform::kMaxPathChars + 1;
constexpr std::string_view kControlPrefix = "CTRLCODE";

std::string read_value(const std::string& path, const char* section, const std::string& key,
                       const std::string& fallback) {
  std::string out;
  platform::ini::read_string(path, section, key, fallback, out, kValueBuffer);
  return out;
}

// A program path in a command line: quoted, so a folder with blanks stays one word.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// OR-ing 0x20 folds the case of ASCII letters. Because every character of the prefix is a letter,
// each position accepts only that letter in upper or lower case.
bool has_prefix_ignoring_case(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
  }
  return true;
}

}  // namespace

SundrelSettings read_sundrel_settings(const std::string& path, const std::string& own_folder) {
  SundrelSettings settings;
  // Defaults: EXENAME is the quoted path of kalvi.exe in own_folder, and TERMINATE is the same
  // quoted path followed by " /E".
  const std::string own_scheduler = own_folder + "\\kalvi.exe";
  settings.exename = read_value(path, "EXECUTE_THREAD", "EXENAME", quoted(own_scheduler));
  settings.curdir = read_value(path, "EXECUTE_THREAD", "CURDIR", own_folder);
  // A CURDIR key that is present but empty reads as an empty string rather than the fallback, so
  // it is replaced here.
  if (settings.curdir.empty()) settings.curdir = own_folder;
  settings.terminate = read_value(path, "EXECUTE_THREAD", "TERMINATE", quoted(own_scheduler) + " /E");
  settings.interval = profile_int(read_value(path, "EXECUTE_THREAD", "INTERVAL", ""), 3000);
  for (const std::string& key : platform::ini::key_names(path, "EXECUTE_CTRL")) {
    if (!has_prefix_ignoring_case(key, kControlPrefix)) continue;
    std::uint32_t code = 0;
    const char* first = key.data() + kControlPrefix.size();
    const char* last = key.data() + key.size();
    // Examples: "ctrlcode128" gives code 128. "CTRLCODE" has no digits, "CTRLCODE12a" stops before
    // the end, and "CTRLCODE-1" or a number beyond uint32 fails to parse; all three are skipped.
    auto [end, ec] = std::from_chars(first, last, code);
    if (ec != std::errc() || end != last || first == last) continue;
    std::string command = read_value(path, "EXECUTE_CTRL", key, "");
    // emplace keeps an existing entry, so for keys such as CTRLCODE7 and CTRLCODE07, which both
    // give 7, the first one met wins.
    if (!command.empty()) settings.control_commands.emplace(code, std::move(command));
  }
  return settings;
}

}  // namespace scheduler
