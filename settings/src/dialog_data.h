#pragma once
// The checks a dialog makes on its fields before it uses them, with the standard messages a
// dialog shows when a field holds no number, a number out of range or too many characters.
#include <optional>
#include <string>

namespace zencfg {

// The outcome of one field check: the value when it passed, the message to show when not.
struct IntegerCheck {
  std::optional<int> value;
  std::string message;
  bool ok() const { return value.has_value(); }
};

// A signed integer from lowest to highest: blanks around the number are allowed, a sign and
// digits are required. "Enter an integer." for no number, the range message otherwise.
IntegerCheck check_integer(const std::string& text, int lowest, int highest);
// The same for an unsigned field: "Enter a positive integer." when the text holds no unsigned number.
IntegerCheck check_unsigned(const std::string& text, int lowest, int highest);

// "Enter an integer between %1 and %2." filled in.
std::string range_message(int lowest, int highest);
// "Enter no more than %1 characters." filled in.
std::string length_message(int limit);

// The leading decimal number of a text (after blanks), 0 when it has none; saturates at INT_MAX.
int leading_number(const std::string& text);

}  // namespace zencfg
