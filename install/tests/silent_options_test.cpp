// The silent install's option grammar, as a table of option strings and what they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "silent_options.h"
#include "silent_settings.h"

namespace install {

// Runs parse_silent_options over tables of option text and checks either the ordered list of
// letter and value pairs or a refusal of the whole text; it also tests the length limits and
// port_from_option. This PrintTo lets googletest print a SilentOption as "-letter[value]" in
// failure messages.
void PrintTo(const SilentOption& option, std::ostream* out) { *out << "-" << option.letter << "[" << option.value << "]"; }

namespace {

// One accepted case: its test name, the option text, and the options expected in the order they
// appear.
struct OptionCase {
  const char* name;
  std::string text;
  std::vector<SilentOption> expected;
};

class SilentOptionGrammar : public testing::TestWithParam<OptionCase> {};

// ok is asserted first, so a refused text shows its error instead of an empty list compared
// against the expected one.
TEST_P(SilentOptionGrammar, GivesTheOptionsInOrder) {
  const ParsedOptions parsed = parse_silent_options(GetParam().text);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options, GetParam().expected);
}

// Traced rows: "-l \"Lab\" extra -c Ann" drops " extra", the text after the closing quote, and
// gives Lab. "-l west-wing -c a -b" keeps the inner dash in the value, and "-b" with no value at
// the end is dropped. An unknown letter such as "x" is kept along with its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SilentOptionGrammar,
    testing::Values(
        OptionCase{"PlainValues", "-a 10.0.0.5 -p 11600 -l Lab -c Ann",
                   {{'a', "10.0.0.5"}, {'p', "11600"}, {'l', "Lab"}, {'c', "Ann"}}},
        OptionCase{"ValueWithBlanks", "-l Second floor west -c Ann Smith",
                   {{'l', "Second floor west"}, {'c', "Ann Smith"}}},
        OptionCase{"QuotedValueHoldsDashLetter", "-l \"Room -B 2\" -c Ann", {{'l', "Room -B 2"}, {'c', "Ann"}}},
        OptionCase{"QuotedValueLosesEverythingFromItsLastQuote", "-l \"Lab\" extra -c Ann",
                   {{'l', "Lab"}, {'c', "Ann"}}},
        OptionCase{"DashInsideAPlainValue", "-l west-wing -c a -b", {{'l', "west-wing"}, {'c', "a"}}},
        OptionCase{"TrailingBlanksDropped", "-l Lab    -c Ann   ", {{'l', "Lab"}, {'c', "Ann"}}},
        OptionCase{"ValuelessOptionsAppliedWhereTheyStand", "-d -l Lab -m", {{'d', ""}, {'l', "Lab"}, {'m', ""}}},
        OptionCase{"ValuelessAtTheEndOfTheLine", "-p 80 -n", {{'p', "80"}, {'n', ""}}},
        OptionCase{"ValuelessAloneEndsTheScan", "-d", {{'d', ""}}},
        OptionCase{"ValueOptionWithoutValueAtTheEndIsIgnored", "-l Lab -c", {{'l', "Lab"}}},
        OptionCase{"StrayTextSkipped", "  junk -l Lab", {{'l', "Lab"}}},
        OptionCase{"UnknownLetterTakesItsValueAndIsKept", "-x skip me -l Lab", {{'x', "skip me"}, {'l', "Lab"}}},
        OptionCase{"EmptyText", "", {}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  std::string text;
};

class RefusedOptionText : public testing::TestWithParam<RefusedCase> {};

// A refusal must carry an error message and no options at all, not the options parsed before the
// fault.
TEST_P(RefusedOptionText, IsRefusedWhole) {
  const ParsedOptions parsed = parse_silent_options(GetParam().text);
  EXPECT_FALSE(parsed.ok);
  EXPECT_FALSE(parsed.error.empty());
  EXPECT_TRUE(parsed.options.empty());
}

// Each limit is crossed by one: a value of kMaxOptionValueChars + 1 characters, plain or quoted,
// is refused. "-l Lab " plus kMaxOptionTextChars blanks goes over the text limit even though the
// blanks would be dropped. A line feed inside a value is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptionText,
    testing::Values(RefusedCase{"UnclosedQuote", "-l \"Lab -c Ann -p 80"},
                    RefusedCase{"QuoteInsideAPlainValue", "-l La\"b -c Ann"},
                    RefusedCase{"ValueLongerThanAReaderTakes", "-l " + std::string(kMaxOptionValueChars + 1, 'x')},
                    RefusedCase{"QuotedValueTooLong", "-c \"" + std::string(kMaxOptionValueChars + 1, 'y') + "\""},
                    RefusedCase{"TextTooLong", "-l Lab " + std::string(kMaxOptionTextChars, ' ')},
                    RefusedCase{"LineFeedInAValue", "-l Lab\n[Evil]"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// This is the accepting side of the value limit: exactly kMaxOptionValueChars characters pass
// whole.
TEST(SilentOptionGrammar, LongestValueIsAccepted) {
  const ParsedOptions parsed = parse_silent_options("-l " + std::string(kMaxOptionValueChars, 'x'));
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.options.at(0).value.size(), kMaxOptionValueChars);
}

// Zero, anything above 65535, an overflowing number, text without digits and empty text all give
// 11562. "8080x" gives 8080, so the leading digits are read and the rest ignored.
TEST(PortOption, OutsideOneTo65535GivesTheDefault) {
  const struct {
    const char* text;
    std::uint32_t port;
  } cases[] = {{"80", 80},       {"1", 1},         {"65535", 65535}, {"0", 11562},
               {"65536", 11562}, {"70000", 11562}, {"abc", 11562},   {"99999999999999999999", 11562},
               {"", 11562},      {"8080x", 8080}};
  for (const auto& c : cases) EXPECT_EQ(port_from_option(c.text), c.port) << c.text;
}

}  // namespace
}  // namespace install
