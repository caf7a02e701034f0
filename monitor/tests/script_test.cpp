// The command script: lines, fields, keyword table and reply-key escapes.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "script.h"
#include "support/scoped_environment.h"

namespace orvek {
namespace {

// Line ends at the start of the text are skipped. A run of CR/LF after a line counts as one end,
// and the line keeps only the first of them, so "A,1\r\n\r\n" yields "A,1\r". Text after the last
// line end is not a line, which is why the count is three.
TEST(ScriptLines, RunsOfLineEndsAreOneEndAndTheLastLineNeedsOne) {
  const Script script("\r\n\nA,1\r\n\r\nB,2\rC,3\nD,4");
  EXPECT_EQ(script.line(0), "A,1\r");
  EXPECT_EQ(script.line(1), "B,2\r");
  EXPECT_EQ(script.line(2), "C,3\n");
  EXPECT_EQ(script.line(3), std::nullopt);  // "D,4" has no line end
  EXPECT_EQ(script.line(-1), std::nullopt);
  EXPECT_EQ(script.line_count(), 3);
}

// The overlong line keeps kMaxScriptLineChars characters plus its line end. Its remaining 100
// characters are dropped rather than becoming a line of their own.
TEST(ScriptLines, OverlongLineIsCutAndTheNextLineKeepsItsNumber) {
  const std::string longline(kMaxScriptLineChars + 100, 'x');
  const Script script(longline + "\nNEXT\n");
  EXPECT_EQ(script.line(0)->size(), kMaxScriptLineChars + 1);
  EXPECT_EQ(script.line(0)->back(), '\n');
  EXPECT_EQ(script.line(1), "NEXT\n");
}

// A named file that is missing falls back to command.csv in the current folder. A named file that
// exists but is empty gives an empty script with no fallback. When the default is missing too, the
// result is also empty.
TEST(ScriptLoad, FallsBackToTheDefaultScriptAndTreatsEmptyAsNone) {
  platform::fs::TempDirectory dir;
  zentari_test::ScopedCurrentDirectory in(dir.path());
  ASSERT_TRUE(platform::fs::write_file_atomic(dir.path() + "/command.csv", "UEL\r\n"));
  ASSERT_TRUE(platform::fs::write_file_atomic(dir.path() + "/empty.csv", ""));
  ASSERT_TRUE(platform::fs::write_file_atomic(dir.path() + "/own.csv", "END\r\n"));

  EXPECT_EQ(Script::load(dir.path() + "/own.csv").line(0), "END\r");
  EXPECT_EQ(Script::load(dir.path() + "/missing.csv").line(0), "UEL\r");
  EXPECT_TRUE(Script::load(dir.path() + "/empty.csv").empty());
  ASSERT_TRUE(platform::fs::remove_file(dir.path() + "/command.csv"));
  EXPECT_TRUE(Script::load(dir.path() + "/missing.csv").empty());
}

// One call of script_field: the line, the field index counted from 0, the width limit, and the
// expected text.
struct FieldCase {
  const char* line;
  int index;
  std::size_t width;
  const char* expected;
};

class ScriptFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ScriptFields, SplitsTrimsAndCuts) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(script_field(c.line, c.index, c.width), c.expected);
}

// Fields split at every comma, and spaces, tabs and quotes around a value are trimmed. An index
// past the last field gives an empty string, as does an empty field. Width cuts the value after
// trimming, so "abcdefghij" with width 4 gives "abcd".
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptFields,
    ::testing::Values(FieldCase{"pjl_inquire, PAGES , PAGES,,2\r", 0, kFieldWidth, "pjl_inquire"},
                      FieldCase{"pjl_inquire, PAGES , PAGES,,2\r", 1, kFieldWidth, "PAGES"},
                      FieldCase{"pjl_inquire, PAGES , PAGES,,2\r", 3, kFieldWidth, ""},
                      FieldCase{"pjl_inquire, PAGES , PAGES,,2\r", 4, kFieldWidth, "2"},
                      FieldCase{"pjl_inquire, PAGES , PAGES,,2\r", 7, kFieldWidth, ""},
                      // no quoting: a comma between quotes still separates
                      FieldCase{"PJL,\"A,B\",K\n", 1, kFieldWidth, "A"},
                      FieldCase{"PJL,\"A,B\",K\n", 2, kFieldWidth, "B"},
                      FieldCase{"X,\t \"v a\" \t\"\r\n", 1, kFieldWidth, "v a"},
                      // trailing CR/LF are trimmed only at the end, leading ones stay
                      FieldCase{"X,\rv\n", 1, kFieldWidth, "\rv"},
                      FieldCase{"X,abcdefghij\n", 1, 4, "abcd"},
                      FieldCase{"X,12345678\n", 4, kValueFormWidth, ""}));

// The 600-character parameter exceeds both limits. REM, a free-text command, is cut at
// kFreeTextWidth, while PJL is cut at kFieldWidth, so the keyword entry decides the width.
TEST(ScriptFields, FreeTextCommandsReadLongerParameters) {
  const std::string text(600, 'r');
  const std::string line = "REM," + text + "\r";
  EXPECT_EQ(parameter_field(line, *find_keyword("REM")).size(), kFreeTextWidth);
  EXPECT_EQ(parameter_field(line, *find_keyword("PJL")).size(), kFieldWidth);
}

struct KeywordCase {
  const char* written;
  int code;
  Pass pass;
};

class Keywords : public ::testing::TestWithParam<KeywordCase> {};

// Lookup ignores case but needs the whole name: *READYDELAY2 and *ReadyDelay are separate entries
// with their own codes. A leading "*" does not by itself make a keyword run-level, since
// *READYDELAY belongs to the printer pass.
TEST_P(Keywords, AreFoundWithoutRegardToCase) {
  const KeywordInfo* info = find_keyword(GetParam().written);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->code, GetParam().code);
  EXPECT_EQ(info->pass, GetParam().pass);
}

INSTANTIATE_TEST_SUITE_P(Table, Keywords,
                         ::testing::Values(KeywordCase{"pjl_inquire", 203, Pass::Printer},
                                           KeywordCase{"*numofprinter", 303, Pass::RunLevel},
                                           KeywordCase{"*READYDELAY2", 117, Pass::Printer},
                                           KeywordCase{"*ReadyDelay", 115, Pass::Printer},
                                           KeywordCase{"PJL_INFO_NOTPROCESSRETURNEDVALUE_DIVIDE", 207, Pass::Printer},
                                           KeywordCase{"*POSTPROCLIST", 311, Pass::RunLevel},
                                           KeywordCase{"IEEE1284ID", 112, Pass::Printer}));

// "PJL_INF" is only a prefix of real keywords and so matches none.
TEST(Keywords, UnknownOrEmptyIsNoCommand) {
  EXPECT_EQ(find_keyword(""), nullptr);
  EXPECT_EQ(find_keyword("*FOO"), nullptr);
  EXPECT_EQ(find_keyword("PJL_INF"), nullptr);
}

struct EscapeCase {
  const char* key;
  std::string expected;
};

class ReplyKeyEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ReplyKeyEscapes, Decode) { EXPECT_EQ(decode_reply_key(GetParam().key), GetParam().expected); }

// \x takes the next two characters as hex digits in either case. A backslash before any other
// character yields that character, and a trailing lone backslash is dropped. In "AB\x4" the 4 is
// the high digit and the absent second digit counts as 0, giving 0x40, which is '@'.
INSTANTIATE_TEST_SUITE_P(Cases, ReplyKeyEscapes,
                         ::testing::Values(EscapeCase{"ABC\\x3D", "ABC="},
                                           EscapeCase{"\\x3d\\x3D", "=="},
                                           EscapeCase{"A\\xG1", "A\x01"},  // a non-hex digit counts as 0
                                           EscapeCase{"A\\cB", "AcB"},
                                           EscapeCase{"A\\\\B", "A\\B"},
                                           EscapeCase{"A\\x00B", "A"},  // a zero byte ends the key
                                           EscapeCase{"AB\\", "AB"},
                                           EscapeCase{"AB\\x4", "AB@"},  // missing digit: no read past the end
                                           EscapeCase{"PLAIN", "PLAIN"}));

}  // namespace
}  // namespace orvek
