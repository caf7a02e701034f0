// The field checks and their messages.
#include <gtest/gtest.h>

#include "dialog_data.h"

namespace zencfg {
namespace {

// One row of the table: the field text, the value expected back (nullopt when refused) and the
// expected message, which is empty on success.
struct PortCase {
  const char* text;
  std::optional<int> value;
  const char* message;
};

// Surrounding spaces are accepted. Text that is not a whole integer gets the plain message. A
// number outside 1..65535 gets the range message instead, including a negative one and one too
// large for any int.
TEST(DialogData, PortFieldsTakeOneTo65535) {
  const PortCase cases[] = {
      {"11562", 11562, ""},
      {" 25 ", 25, ""},
      {"1", 1, ""},
      {"65535", 65535, ""},
      {"", std::nullopt, "Enter an integer."},
      {"abc", std::nullopt, "Enter an integer."},
      {"12a", std::nullopt, "Enter an integer."},
      {"-", std::nullopt, "Enter an integer."},
      {"0", std::nullopt, "Enter an integer between 1 and 65535."},
      {"70000", std::nullopt, "Enter an integer between 1 and 65535."},
      {"-5", std::nullopt, "Enter an integer between 1 and 65535."},
      {"99999999999999999999999", std::nullopt, "Enter an integer between 1 and 65535."},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.text);
    const IntegerCheck check = check_integer(c.text, 1, 65535);
    EXPECT_EQ(check.value, c.value);
    EXPECT_EQ(check.message, c.message);
  }
}

// check_unsigned differs from check_integer on a sign: "-1" gets the not-positive message rather
// than the range message, while "100000", above 99999, still gets the range message.
TEST(DialogData, UnsignedFieldsRefuseSignsWithTheirOwnMessage) {
  EXPECT_EQ(check_unsigned("", 0, 99999).message, "Enter a positive integer.");
  EXPECT_EQ(check_unsigned("-1", 0, 99999).message, "Enter a positive integer.");
  EXPECT_EQ(check_unsigned("100000", 0, 99999).message, "Enter an integer between 0 and 99999.");
  EXPECT_EQ(check_unsigned("99999", 0, 99999).value, 99999);
  EXPECT_EQ(length_message(64), "Enter no more than 64 characters.");
}

}  // namespace
}  // namespace zencfg
