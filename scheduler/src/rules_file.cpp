// Reading the rules file: the settings once, the rule keys at every schedule.
#include "rules_file.h"

#include <climits>

#include "platform/ini.h"

namespace scheduler {
namespace {

// One more than kMaxCommandChars, so a value of kMaxCommandChars characters plus its terminating
// NUL fits in the read.
constexpr std::size_t kValueBuffer = kMaxCommandChars + 1;

// The fallback is what comes back when the key is missing. The value is cut to the buffer, so no
// setting or command read here is longer than kMaxCommandChars.
std::string read_value(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& fallback) {
  std::string out;
  platform::ini::read_string(path, section, key, fallback, out, kValueBuffer);
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Traced: " -12x" skips the blank, takes the minus, reads 1 then 2 and stops at 'x', giving -12.
// "+", "" and "abc" have no digit after the sign, so they give the fallback.
int profile_int(const std::string& text, int fallback) {
  std::size_t pos = 0;
  while (pos < text.size() && blank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return fallback;
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    // Holding the value at INT_MAX + 1 keeps a long run of digits from overflowing the long long.
    // After negation that is exactly INT_MIN, so "-2147483648" and any longer negative number give
    // INT_MIN, and positive ones give INT_MAX.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // stays beyond the range
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool has_version(const std::string& path) {
  // Only a key of exactly three letters matching "ver" in any case counts. "Version" or "Ver2"
  // does not.
  for (const std::string& key : platform::ini::key_names(path, "VERSION")) {
    if (key.size() == 3 && (key[0] == 'V' || key[0] == 'v') && (key[1] == 'E' || key[1] == 'e') &&
        (key[2] == 'R' || key[2] == 'r'))
      return true;
  }
  return false;
}

RulesFileSettings read_rules_settings(const std::string& path) {
  RulesFileSettings settings;
  settings.has_version = has_version(path);
  // A file without the version key keeps every default: window 0, error_dialog 0, start 1 and an
  // empty pc_start.
  if (!settings.has_version) return settings;
  settings.window = profile_int(read_value(path, "DEBUG", "Window", ""), 0);
  settings.error_dialog = profile_int(read_value(path, "DEBUG", "ErrorDialog", ""), 0);
  settings.start = profile_int(read_value(path, kRulesSection, "Start", ""), 1);
  settings.pc_start = read_value(path, "PC_START", "start", "");
  return settings;
}

std::vector<std::string> read_rule_keys(const std::string& path) {
  std::vector<std::string> keys;
  std::size_t used = 1;  // the list's final NUL
  for (std::string& key : platform::ini::key_names(path, kRulesSection)) {
    // Each name costs its length plus a NUL. Example: with used at 32766, a 5-character name would
    // need 32772 bytes. Room is then 2, so only its first character is kept. With room 1, no part
    // of the name fits.
    if (used + key.size() + 1 > kRulesBufferBytes) {
      // The buffer ends inside this name: its start is all that is read.
      const std::size_t room = kRulesBufferBytes - used;
      if (room > 1) keys.push_back(key.substr(0, room - 1));
      break;
    }
    used += key.size() + 1;
    keys.push_back(std::move(key));
  }
  return keys;
}

std::string read_rule_command(const std::string& path, const std::string& key) {
  return read_value(path, kRulesSection, key, "");
}

}  // namespace scheduler
