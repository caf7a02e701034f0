// Parsing the silent install's options (see silent_options.h).
#include "silent_options.h"

namespace install {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the blank at `at` ends a value: it is followed by "-", a letter and a blank, or by "-"
// and a letter that end the text.
bool ends_value(const std::string& text, std::size_t at) {
  const std::size_t n = text.size();
  if (at + 2 >= n || text[at + 1] != '-' || !is_ascii_letter(text[at + 2])) return false;
  return at + 3 == n || text[at + 3] == ' ';
}

std::string trim_trailing_blanks(std::string value) {
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

ParsedOptions refuse(std::string why) {
  ParsedOptions parsed;
  parsed.ok = false;
  parsed.error = std::move(why);
  return parsed;
}

}  // namespace

bool option_takes_value(char letter) { return letter != 'd' && letter != 'm' && letter != 'n'; }

ParsedOptions parse_silent_options(const std::string& text) {
  if (text.size() > kMaxOptionTextChars) {
    return refuse("the options are longer than " + std::to_string(kMaxOptionTextChars) + " characters");
  }
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return refuse("the options hold a control character");
  }
  ParsedOptions parsed;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (text[i] != '-' || i + 1 >= n) {
      ++i;  // blanks and stray text between options
      continue;
    }
    const char letter = text[i + 1];
    if (!option_takes_value(letter)) {
      parsed.options.push_back({letter, {}});
      i += 2;
      continue;
    }
    const std::size_t start = i + 3;  // after the letter and one more character
    if (start > n) break;             // a value option at the very end without a value: ignored
    bool quoted = false;
    std::size_t end = start;
    for (; end < n; ++end) {
      if (text[end] == '"') quoted = !quoted;
      if (!quoted && text[end] == ' ' && ends_value(text, end)) break;
    }
    if (quoted) {
      return refuse(std::string("the value of -") + letter + " opens a double quote that is never closed");
    }
    std::string value = text.substr(start, end - start);
    if (!value.empty() && value.front() == '"') {
      value.erase(0, 1);
      value.erase(value.rfind('"'));  // balanced, so a closing quote is there
    }
    value = trim_trailing_blanks(std::move(value));
    if (value.size() > kMaxOptionValueChars) {
      return refuse(std::string("the value of -") + letter + " is longer than " +
                    std::to_string(kMaxOptionValueChars) + " characters");
    }
    parsed.options.push_back({letter, std::move(value)});
    i = end;
  }
  return parsed;
}

}  // namespace install
