// Field checks with the standard dialog-data messages.
#include "dialog_data.h"

#include <climits>
#include <cstdint>

#include "settings_texts.h"

namespace zencfg {
namespace {

// The six characters that isspace accepts in the C locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Replaces only the first %1 and the first %2 in the template.
std::string fill(std::string templ, const std::string& first, const std::string& second = {}) {
  if (auto at = templ.find("%1"); at != std::string::npos) templ.replace(at, 2, first);
  if (auto at = templ.find("%2"); at != std::string::npos) templ.replace(at, 2, second);
  return templ;
}

// The number the whole text holds; nullopt when it is not a number. Huge numbers saturate so
// they reach the range check instead of wrapping around.
std::optional<std::int64_t> parse_whole(const std::string& text, bool allow_sign) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (allow_sign && i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t digits_start = i;
  std::int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Once the value reaches INT64_MAX/100, further digits are still consumed but no longer added.
    // A huge number therefore stays far beyond any int bound and fails the range check, instead of
    // overflowing.
    if (value < INT64_MAX / 100) value = value * 10 + (text[i] - '0');
    ++i;
  }
  // No digits, as in "", "  " or "+", means no number.
  if (i == digits_start) return std::nullopt;
  while (i < text.size() && is_blank(text[i])) ++i;
  // Anything but blanks after the digits rejects the whole text, e.g. "12ab" or "1 2".
  if (i != text.size()) return std::nullopt;
  return negative ? -value : value;
}

IntegerCheck check(const std::string& text, int lowest, int highest, bool allow_sign, const char* not_a_number) {
  IntegerCheck result;
  const auto number = parse_whole(text, allow_sign);
  if (!number) {
    result.message = not_a_number;
  } else if (*number < lowest || *number > highest) {
    result.message = range_message(lowest, highest);
  } else {
    // The value fits in int here because it has passed the range check.
    result.value = static_cast<int>(*number);
  }
  return result;
}

}  // namespace

IntegerCheck check_integer(const std::string& text, int lowest, int highest) {
  return check(text, lowest, highest, true, texts::kEnterInteger);
}

// With no sign allowed, "+5" and "-5" count as no number. They get the positive-integer message,
// not the range message.
IntegerCheck check_unsigned(const std::string& text, int lowest, int highest) {
  return check(text, lowest, highest, false, texts::kEnterPositiveInteger);
}

std::string range_message(int lowest, int highest) {
  return fill(texts::kEnterIntegerBetween, std::to_string(lowest), std::to_string(highest));
}

std::string length_message(int limit) { return fill(texts::kEnterNoMoreThan, std::to_string(limit)); }

// Reads digits only, with no sign: "  42abc" gives 42, while "abc" and "-5" give 0.
int leading_number(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  std::int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // Checking after each digit keeps the 64-bit value from growing past INT_MAX by more than one
    // digit, so it cannot overflow.
    if (value > INT_MAX) return INT_MAX;
    ++i;
  }
  return static_cast<int>(value);
}

}  // namespace zencfg
