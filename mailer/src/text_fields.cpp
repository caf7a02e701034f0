// Text helpers of the mailer (see text_fields.h).
#include "text_fields.h"

#include <climits>

namespace dovrin {

// A separator at the end gives a last empty field, so "a," gives {"a", ""}.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    if (end == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      return fields;
    }
    fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string without_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '"') out += c;
  }
  return out;
}

// An empty text gives no lines. A final LF adds no empty line: "a\n" gives {"a"}, and "a\n\nb"
// gives {"a", "", "b"}.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Leading zeros count as digits, and any other character after the number ends the reading; "12ab"
// gives 12 and "ab" gives 0.
long long leading_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps the long long from overflowing on long digit runs. Storing INT_MAX + 1
    // lets "-2147483648" become exactly INT_MIN after the sign, while the positive 2147483648 is
    // clamped down to INT_MAX below.
    if (value > INT_MAX) {
      value = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  value = negative ? -value : value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return value;
}

// leading_decimal has already clamped the value to the int range, so the cast keeps it unchanged.
int decimal_int(std::string_view text) { return static_cast<int>(leading_decimal(text)); }

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Leading zeros are skipped only for the length check; the loop then reads the whole text.
// "00000000FF" has 8 zeros and 2 other digits, so it passes and reads as 255. Nine significant
// digits give nullopt before any digit is read.
std::optional<std::uint32_t> hex_u32(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == '0') ++i;  // leading zeros do not widen the value
  if (text.size() - i > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// An empty `from` returns false even though find would match at position 0.
bool replace_first(std::string& text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos || from.empty()) return false;
  text.replace(at, from.size(), to);
  return true;
}

}  // namespace dovrin
