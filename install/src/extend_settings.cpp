// Reading and checking "ExtendSetting.ini" (see extend_settings.h).
#include "extend_settings.h"

#include <algorithm>

#include "install_names.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/limits.h"

namespace install {
namespace {

// Default handed to the INI reader, so an absent key comes back as this text; optional_string then
// treats it, and a stored value equal to it, as not set.
constexpr const char* kNotFound = "Not Found";

// Any byte below 0x20 except a tab counts. The unsigned cast stops bytes of 0x80 and above from
// being flagged where plain char is signed.
bool has_control_character(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
  }
  return false;
}

// Cuts spaces and tabs from both ends, e.g. "  Version = 3 \t" gives "Version = 3". A text of
// blanks only gives an empty string.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every line must be blank, a comment, a section header or a key with "=".
std::string damage_in(const std::string& text) {
  // NUL bytes are checked over the whole text first. The result is empty when every line passes,
  // else it describes the first bad line, counted from 1.
  if (text.find('\0') != std::string::npos) return "it holds NUL bytes";
  std::size_t line_number = 0;
  std::size_t start = 0;
  // Using <= makes the text after the last newline a line of its own, even when it is empty; the
  // break below ends the loop after it.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    ++line_number;
    // Dropping the CR lets files with CRLF line endings pass the checks below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trimmed(line);
    const std::string where = "line " + std::to_string(line_number);
    if (has_control_character(line)) return where + " holds a control character";
    // A line starting with ';' or '#' is a comment. A key needs an '=' after at least one
    // character, so both "=3" and "Version" are refused.
    if (!line.empty() && line[0] != ';' && line[0] != '#') {
      if (line[0] == '[') {
        if (line.back() != ']') return where + " opens a section that is never closed";
      } else if (line.find('=') == std::string::npos || line.find('=') == 0) {
        return where + " is neither a section nor a key";
      }
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return {};
}

// The value, or nullopt for "not set": absent or empty (the read goes through a buffer of
// max_chars + 1 bytes, as the installer's own buffers hold).
std::optional<std::string> optional_string(const std::string& path, const char* section, const char* key,
                                           std::size_t max_chars) {
  std::string value;
  platform::ini::read_string(path, section, key, kNotFound, value, max_chars + 1);
  // An empty value counts as not set, so "Version=" keeps the default version.
  if (value.empty() || value == kNotFound) return std::nullopt;
  return value;
}

}  // namespace

// An unset title or version gives kDefaultTitle or kDefaultVersion; a set one is returned as read.
std::string ExtendSettings::title_or_default() const { return title.value_or(kDefaultTitle); }
std::string ExtendSettings::version_or_default() const { return version.value_or(kDefaultVersion); }

bool is_plain_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.size() > 259) return false;
  // '/', '\\' and ':' are refused, so "..\\x.exe" and "C:x" are rejected while "a..b" passes.
  return name.find_first_of("/\\:") == std::string::npos && !has_control_character(name);
}

ExtendSettingsRead read_extend_settings(const std::string& path) {
  ExtendSettingsRead read;
  // A missing file is not an error: ok stays true, found stays false and the settings keep their
  // defaults.
  if (!platform::fs::exists(path)) return read;
  read.found = true;
  // Each refusal clears any settings read so far and returns a copy, so a refused file yields no
  // partial steps.
  auto fail = [&read](std::string why) {
    read.ok = false;
    read.error = std::string(kExtendSettingsFile) + " is refused: " + why;
    read.settings = {};
    return read;
  };
  // The size is checked before reading, so an oversized file is never loaded; an unknown size is
  // refused the same way.
  const auto size = platform::fs::file_size(path);
  if (!size || *size > static_cast<std::int64_t>(kMaxExtendSettingsBytes)) {
    return fail("it is larger than " + std::to_string(kMaxExtendSettingsBytes) + " bytes");
  }
  const auto bytes = platform::fs::read_file(path);
  if (!bytes) return fail("it cannot be read");
  // This check runs before any INI lookup, so values are only taken from a file in which every
  // line parses.
  if (std::string damage = damage_in(*bytes); !damage.empty()) return fail(damage);

  ExtendSettings& settings = read.settings;
  settings.title = optional_string(path, "Strings", "TitleOfInstaller", kMaxTitleChars);
  settings.version = optional_string(path, "Strings", "Version", kMaxVersionChars);
  // e.g. a version of "3.0\\beta" is refused.
  if (settings.version && settings.version->find_first_of("\\/") != std::string::npos) {
    return fail("the version \"" + *settings.version + "\" would name another registry key");
  }
  // Each key of [Execute] is taken as a file name, and its value as the parameters, which are
  // empty when unset.
  for (const std::string& file : platform::ini::key_names(path, "Execute")) {
    if (!is_plain_file_name(file)) return fail("[Execute] names \"" + file + "\" outside the installation folder");
    std::string parameters;
    platform::ini::read_string(path, "Execute", file, "", parameters);
    settings.execute.push_back({file, parameters});
  }
  std::string wait;
  platform::ini::read_string(path, "Delete", "WaitAfterExecution", "0", wait);
  std::uint64_t wait_ms = 0;
  // Only leading digits count: "1500ms" gives 1500, while "abc" and "-5" give 0. The clamp at each
  // digit keeps wait_ms at most 600000 before every multiply, so "99999999999999999999" gives
  // 600000 without overflow.
  for (char c : trimmed(wait)) {
    if (c < '0' || c > '9') break;
    wait_ms = std::min<std::uint64_t>(wait_ms * 10 + static_cast<std::uint64_t>(c - '0'), kMaxWaitAfterExecutionMs);
  }
  settings.wait_after_execution_ms = static_cast<std::uint32_t>(wait_ms);
  // A cut list could end in part of a name, and delete a file nobody named: refuse it instead.
  auto files = optional_string(path, "Delete", "files", platform::kProfileBufferSize - 1);
  if (files && files->size() > kMaxDeleteListChars) {
    return fail("[Delete] files is longer than " + std::to_string(kMaxDeleteListChars) + " characters");
  }
  if (files) {
    std::size_t start = 0;
    // Splits on commas; <= keeps the piece after the last comma. " a.log, ,b.tmp," gives "a.log"
    // and "b.tmp", and empty pieces are skipped.
    while (start <= files->size()) {
      std::size_t comma = files->find(',', start);
      if (comma == std::string::npos) comma = files->size();
      const std::string name = trimmed(files->substr(start, comma - start));
      if (!name.empty()) {
        // One bad name refuses the whole file, even when valid names came before it.
        if (!is_plain_file_name(name)) return fail("[Delete] names \"" + name + "\" outside the installation folder");
        settings.delete_files.push_back(name);
      }
      start = comma + 1;
    }
  }
  return read;
}

}  // namespace install
