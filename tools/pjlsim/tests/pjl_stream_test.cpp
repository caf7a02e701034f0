/*
 * Feeds byte streams to PjlStreamParser and compares the UEL and command events it returns. Each
 * table case is parsed twice, once in a single feed and once a byte per feed, so the parser must
 * carry partial UELs and partial lines between feed calls. Further tests check a UEL cut across
 * feeds, and check that a line longer than kMaxCommandLineBytes is dropped while the parser
 * recovers and counts the bytes it skipped.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pjl_stream.h"

namespace pjlsim {

// Readable events in failure messages.
void PrintTo(const StreamEvent& event, std::ostream* out) {
  *out << (event.kind == StreamEvent::Kind::Uel ? "UEL" : "Command(" + event.line + ")");
}

namespace {

using namespace std::string_literals;

// Helpers that build expected events; a UEL event carries an empty line.
StreamEvent uel() { return {StreamEvent::Kind::Uel, {}}; }
StreamEvent command(std::string line) { return {StreamEvent::Kind::Command, std::move(line)}; }

// Collects the events from all feeds in order; the parser object is the only state carried between
// pieces.
std::vector<StreamEvent> parse_in_pieces(const std::vector<std::string>& pieces) {
  PjlStreamParser parser;
  std::vector<StreamEvent> events;
  for (const auto& piece : pieces) {
    for (auto& event : parser.feed(piece)) events.push_back(std::move(event));
  }
  return events;
}

std::vector<StreamEvent> parse_byte_by_byte(const std::string& bytes) {
  std::vector<std::string> pieces;
  for (char c : bytes) pieces.emplace_back(1, c);
  return parse_in_pieces(pieces);
}

struct StreamCase {
  const char* name;
  std::string bytes;
  std::vector<StreamEvent> events;
};

class StreamCases : public ::testing::TestWithParam<StreamCase> {};

// Every case must give the same events whether the bytes come at once or one by one (TCP may cut
// a command anywhere, even inside the UEL).
TEST_P(StreamCases, GiveTheSameEventsWholeOrByteByByte) {
  EXPECT_EQ(parse_in_pieces({GetParam().bytes}), GetParam().events);
  EXPECT_EQ(parse_byte_by_byte(GetParam().bytes), GetParam().events);
}

// The cases show what the parser ignores: blank lines, leading spaces, NULs between commands and a
// trailing space after @PJL. Anything else that is not an @PJL line, such as PCL, "@PJLX" or an
// escape that is not the UEL, makes it skip everything up to the next UEL. After ENTER LANGUAGE,
// the following lines are print data until a UEL.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamCases,
    ::testing::Values(
        StreamCase{"OpeningJobs", "\x1B%-12345X@PJL\n@PJL USTATUS DEVICE=OFF\n",
                   {uel(), command("@PJL"), command("@PJL USTATUS DEVICE=OFF")}},
        StreamCase{"CrLfAndLfEndLines", "@PJL INFO STATUS\r\n@PJL INQUIRE PAGES\n",
                   {command("@PJL INFO STATUS"), command("@PJL INQUIRE PAGES")}},
        StreamCase{"CrBeforeCrLfIsNotPartOfTheLine", "\x1B%-12345X@PJL INFO VMMETERREAD\r\n",
                   {uel(), command("@PJL INFO VMMETERREAD")}},
        StreamCase{"LowerCasePrefixIsAccepted", "@pjl info id\n", {command("@pjl info id")}},
        StreamCase{"BlankLinesBetweenCommands", "\r\n\n  @PJL INFO ID\n\0\n@PJL INFO STATUS\n"s,
                   {command("@PJL INFO ID"), command("@PJL INFO STATUS")}},
        StreamCase{"PclUpToTheNextUelIsSkipped", "\x1B" "E\x1B*b1030M@PJL INFO ID\n\x1B%-12345X@PJL INFO STATUS\n",
                   {uel(), command("@PJL INFO STATUS")}},
        StreamCase{"EnterLanguageStartsPrintData",
                   "\x1B%-12345X@PJL \n@PJL ENTER LANGUAGE=PCL\n@PJL INFO ID\n\x1B*b1030M\x1B%-12345X" + std::string(1, '\0'),
                   {uel(), command("@PJL"), command("@PJL ENTER LANGUAGE=PCL"), uel()}},
        StreamCase{"EscapeThatIsNotAUelInsidePrintData", "\x1B%-12345Y@PJL INFO ID\n\x1B%-12345X@PJL INFO ID\n",
                   {uel(), command("@PJL INFO ID")}},
        StreamCase{"NotPjlAfterTheAtSign", "@PJLX INFO ID\n\x1B%-12345X", {uel()}},
        StreamCase{"UelCutsAnUnfinishedLine", "@PJL INFO ID\x1B%-12345X@PJL INFO STATUS\n",
                   {uel(), command("@PJL INFO STATUS")}},
        StreamCase{"UnfinishedLineIsKept", "@PJL INFO STATUS", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The UEL is reported only when its last byte arrives, and the line only when its LF arrives; a
// lone CR does not end it.
TEST(PjlStream, CommandCutAcrossSegmentsIsCompletedByTheNextOne) {
  PjlStreamParser parser;
  EXPECT_TRUE(parser.feed("\x1B%-123").empty());
  EXPECT_EQ(parser.feed("45X@PJL INF"), std::vector<StreamEvent>{uel()});
  EXPECT_TRUE(parser.feed("O PAGECOUNT\r").empty());
  EXPECT_EQ(parser.feed("\n"), std::vector<StreamEvent>{command("@PJL INFO PAGECOUNT")});
}

TEST(PjlStream, OverlongLineIsSkippedAndTheStreamRecovers) {
  // 13 bytes of prefix plus kMaxCommandLineBytes x's exceed the limit, so the whole line is
  // dropped and the next line still parses.
  const std::string long_line = "@PJL COMMENT " + std::string(kMaxCommandLineBytes, 'x') + "\n";
  EXPECT_EQ(parse_in_pieces({long_line + "@PJL INFO ID\n"}), std::vector<StreamEvent>{command("@PJL INFO ID")});
  // Arriving in pieces, it must not pile up in memory either.
  PjlStreamParser parser;
  // 100 feeds of 1013 bytes each form one line of 101300 bytes with no LF; none of them may yield
  // an event.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(parser.feed("@PJL COMMENT " + std::string(1000, 'y')).empty());
  EXPECT_EQ(parser.feed("\n@PJL INFO ID\n"), std::vector<StreamEvent>{command("@PJL INFO ID")});
  // skipped_bytes counts what was discarded, which is at least the 100000 y bytes.
  EXPECT_GE(parser.skipped_bytes(), 100000u);
}

}  // namespace
}  // namespace pjlsim
