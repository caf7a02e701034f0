// Field readers never reach past the datagram.
#include "datagram_reader.h"

#include <gtest/gtest.h>

namespace ravlin {
namespace {

using namespace std::string_literals;

TEST(DatagramReader, LengthPrefixedFieldsAreCutAtTheEnd) {
  // The second length byte claims 5 bytes but only "de" remains, so the field is cut to those two.
  const std::string body = "\x03" "abc" "\x05" "de"s;
  DatagramReader reader(body);
  EXPECT_EQ(reader.LengthPrefixedField(), "abc");
  EXPECT_EQ(reader.LengthPrefixedField(), "de");
  EXPECT_TRUE(reader.AtEnd());
  // Once at the end, further fields come back empty and Next yields NUL instead of reading past
  // the body.
  EXPECT_EQ(reader.LengthPrefixedField(), "");
  EXPECT_EQ(reader.Next(), '\0');
}

TEST(DatagramReader, LengthAbove127IsNoLength) {
  // The byte 0x80 is above 127, so it is not a length. The field is empty, yet the byte is
  // consumed, and the rest reads as "abc".
  const std::string body = "\x80" "abc"s;
  DatagramReader reader(body);
  EXPECT_EQ(reader.LengthPrefixedField(), "");
  EXPECT_EQ(reader.RestAsText(), "abc");
}

TEST(DatagramReader, TaggedValuesAndNumbers) {
  // A tagged value runs to the next '[' or to the end, and an absent tag gives "".
  EXPECT_EQ(TaggedValue("[AUT]1[USER]bob[PASS]", "[USER]"), "bob");
  EXPECT_EQ(TaggedValue("[AUT]1[USER]bob[PASS]", "[PASS]"), "");
  EXPECT_EQ(TaggedValue("[AUT]1", "[DOM]"), "");
  EXPECT_EQ(TaggedValue("[REPRT]ON", "[REPRT]"), "ON");
  EXPECT_EQ(LeadingNumber("12x"), 12);
  // LeadingNumber skips leading spaces, accepts a sign, stops at the first non-digit, and caps
  // overflow at 2147483647. AsCText stops at the first NUL.
  EXPECT_EQ(LeadingNumber(" -7"), -7);
  EXPECT_EQ(LeadingNumber("x"), 0);
  EXPECT_EQ(LeadingNumber("99999999999999"), 2147483647);
  EXPECT_EQ(AsCText("ab\0cd"s), "ab");
}

}  // namespace
}  // namespace ravlin
