#pragma once
// The tray agent's command line: tokens " -h", " -d", " -l", " -c", " -a", " -p" (case matters),
// applied from left to right. A value follows its letter directly, in double quotes up to the
// next quote, or up to the next blank or line feed. Text that is no token is skipped up to the
// next " -".
#include <cstddef>
#include <string>
#include <vector>

#include "agent/settings_registry.h"

namespace ravlin::tray {

// The argument text is read up to this many characters.
inline constexpr std::size_t kMaxArgumentChars = 2046;
// A stored text value holds at most this many characters, so every reader still finds it.
inline constexpr std::size_t kMaxValueChars = 255;

struct TrayToken {
  char letter = 0;
  std::string value;
  friend bool operator==(const TrayToken&, const TrayToken&) = default;
};

std::vector<TrayToken> ParseTrayCommandLine(const std::string& argument_text);

struct TrayOptions {
  bool hidden = false;  // -h: no tray icon
};

// Applies the tokens to the settings key in their order. A value that holds a control character
// is not stored (it would become part of every identity reply and report); `refused` gets why.
TrayOptions ApplyTrayTokens(const SettingsRegistry& settings, const std::vector<TrayToken>& tokens,
                            std::vector<std::string>* refused = nullptr);

}  // namespace ravlin::tray
