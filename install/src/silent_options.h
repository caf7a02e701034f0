#pragma once
// The option grammar of a silent install: "-a", "-c", "-l", "-p" take a value after one blank,
// "-d", "-m", "-n" take none. A value runs to the next " -x " (or a final " -x"), so it may hold
// blanks; in double quotes it may also hold " -". The whole text is checked before anything is
// applied, so a bad option string changes nothing.
#include <cstddef>
#include <string>
#include <vector>

namespace install {

// A value longer than this would read as absent in every program that reads the settings key.
inline constexpr std::size_t kMaxOptionValueChars = 254;
// The longest option text the installer reads at all.
inline constexpr std::size_t kMaxOptionTextChars = 4096;

struct SilentOption {
  char letter = 0;
  std::string value;  // empty for the options that take none
  friend bool operator==(const SilentOption&, const SilentOption&) = default;
};

struct ParsedOptions {
  bool ok = true;
  std::string error;  // why the text was refused, when !ok
  std::vector<SilentOption> options;
};

bool option_takes_value(char letter);
ParsedOptions parse_silent_options(const std::string& text);

}  // namespace install
