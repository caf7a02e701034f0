// The PJL readers: what they find in a reply, how long they read and what a failure gives.
#include <gtest/gtest.h>

#include "pjl_readers.h"
#include "script_engine_fakes.h"

namespace orvek {
namespace {

using test_support::empty_read;
using test_support::piece;
using test_support::read_error;
using test_support::ScriptedReplySource;

const std::string kStatusReply = "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f";

struct FindCase {
  const char* name;
  bool inquiry;  // inquiry value rules instead of keyed value rules
  std::string piece;
  std::string key;
  bool found;
  std::string value;
};

class ValueSearch : public ::testing::TestWithParam<FindCase> {};

TEST_P(ValueSearch, FindsTheValue) {
  const FindCase& c = GetParam();
  std::string value;
  const bool found = c.inquiry ? find_inquiry_value(c.piece, c.key, value) : find_keyed_value(c.piece, c.key, value);
  EXPECT_EQ(found, c.found);
  if (found) {
    EXPECT_EQ(value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueSearch,
    ::testing::Values(
        FindCase{"KeyedWithEquals", false, kStatusReply, "DISPLAY=", true, "\"Ready\"\r"},
        FindCase{"KeyedWholeLine", false, kStatusReply, "CODE", true, "CODE=10001\r"},
        FindCase{"KeyedEqualsAnywhere", false, "XCODE=5\n", "CODE=", true, "5\n"},
        FindCase{"KeyedNeedsSeparatorBefore", false, "\nXCODE=5\n", "CODE", false, ""},
        FindCase{"KeyedNotAtPieceStart", false, "CODE=5\n", "CODE", false, ""},
        FindCase{"KeyedSkipsBadOccurrence", false, " CODEX\n CODE 7\n", "CODE", true, "CODE 7\n"},
        FindCase{"KeyedAtPieceEnd", false, "@PJL X\r\nSERIAL", "SERIAL", true, "SERIAL"},
        FindCase{"InquiryNextLine", true, "@PJL INQUIRE PAGES\r\n2345\r\n\f", "PAGES", true, "2345\r"},
        FindCase{"InquiryMissingEqualsKey", true, "@PJL INQUIRE PAGES\r\n2345\r\n\f", "PAGES=", false, ""},
        FindCase{"InquiryEqualsNeedsSeparatorBefore", true, "@PJL INFO X\r\nAPAGECOUNT=1\r\n", "PAGECOUNT=", false,
                 ""},
        FindCase{"InquiryEqualsKey", true, "@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n\f", "PAGECOUNT=", true,
                 "1234\r"},
        FindCase{"InquiryNextLineMissing", true, "@PJL INQUIRE PAGES", "PAGES", true, ""}),
    [](const auto& info) { return info.param.name; });

TEST(KeyList, CollectsEntriesInKeyOrderAndMatchesTheLastAsPrefix) {
  const std::string reply = "@PJL INFO PAGES\r\n\tA4\t100\r\n\tLETTER=20\r\n\tLEGAL/FOLIO\t3\r\n\f";
  EXPECT_EQ(collect_key_list(reply, "A4 LETTER"), "A4=100,LETTER=20");
  EXPECT_EQ(collect_key_list(reply, "LETTER A4"), "A4=100");  // LETTER needs a TAB after it unless last
  EXPECT_EQ(collect_key_list(reply, "A4 LEGAL"), "A4=100,LEGAL/FOLIO=3");
  EXPECT_EQ(collect_key_list(reply, "B5  A4"), "A4=100");
  EXPECT_EQ(collect_key_list(reply, "B5"), "");
}

struct AllValuesCase {
  const char* name;
  std::string piece;
  bool found;
  std::string value;
};

class AllValues : public ::testing::TestWithParam<AllValuesCase> {};

TEST_P(AllValues, CopiesTheEntriesAfterTheEcho) {
  std::string value;
  EXPECT_EQ(collect_all_values(GetParam().piece, "@PJL INFO PAGES", value), GetParam().found);
  if (GetParam().found) {
    EXPECT_EQ(value, GetParam().value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllValues,
    ::testing::Values(
        AllValuesCase{"Entries", "@PJL INFO PAGES\r\n\tA4\t1\r\n\tB5\t2\r\n\f", true, "A4=1,B5=2"},
        AllValuesCase{"EndsAtCrLfNul", "@PJL INFO PAGES\r\n\tA4\t1\r\n", true, "A4=1"},
        AllValuesCase{"TrailingCommas", "@PJL INFO PAGES\r\n\tA4\t1,,\r\n\f", true, "A4=1"},
        AllValuesCase{"UnknownCategory", "@PJL INFO PAGES\r\n\"?\"\r\n\f", true, "\"?\""},
        AllValuesCase{"NoEcho", "@PJL INFO OTHER\r\n\tA4\t1\r\n\f", false, ""},
        AllValuesCase{"NoTabNoQuestion", "@PJL INFO PAGES\r\nA4=1\r\n\f", false, ""},
        // a line that is not a TAB entry (the next group's heading) is kept as an entry of its own,
        // and so is everything after it; line breaks, bare CR or LF, become the separating comma
        AllValuesCase{"LaterGroupsKept", "@PJL INFO PAGES\r\n\tA4\t1\r\nTRAYS [2]\r\n\tT1\r\n\tT2\r\n\f", true,
                      "A4=1,TRAYS [2],T1,T2"},
        AllValuesCase{"BareLineBreaks", "@PJL INFO PAGES\r\n\tA4\t1\rX\nY\n\tB5\t2\r\f", true, "A4=1,X,Y,B5=2"}),
    [](const auto& info) { return info.param.name; });

TEST(KeyedValueReader, ReadsPiecesUntilTheKeyArrives) {
  ScriptedReplySource source({piece("@PJL INFO STATUS\r\n"), empty_read(), piece("CODE=10001\r\n\f")});
  const ReaderResult r = read_keyed_value(source, "CODE=");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.has_value);
  EXPECT_EQ(r.value, "10001\r");
  EXPECT_EQ(source.reads, 3);
  EXPECT_EQ(source.paused_ms, 2 * kReadPauseMs);
}

TEST(KeyedValueReader, KeySplitAcrossPiecesIsNotJoined) {
  ScriptedReplySource source({piece("@PJL INFO STATUS\r\nCO"), piece("DE=1\r\n\f")});
  const ReaderResult r = read_inquiry_value(source, "CODE=");
  // Only the piece in which the key is found is used; here no piece holds it, so silence follows.
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.value, "");
  EXPECT_EQ(source.reads, kReadBudget);
}

TEST(KeyedValueReader, SilenceGivesAnEmptyValueAfterTheBudget) {
  ScriptedReplySource source;
  const ReaderResult r = read_keyed_value(source, "X=");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.has_value);
  EXPECT_EQ(r.value, "");
  EXPECT_EQ(source.reads, kReadBudget);
  EXPECT_EQ(source.paused_ms, kReadBudget * kReadPauseMs);
}

TEST(Readers, ReadErrorEndsEveryReaderAtOnceWithoutValue) {
  for (int reader = 0; reader < 4; ++reader) {
    ScriptedReplySource source({empty_read(), read_error(), piece("X=1\r\n")});
    ReaderResult r;
    switch (reader) {
      case 0: r = read_keyed_value(source, "X="); break;
      case 1: r = read_inquiry_value(source, "X="); break;
      case 2: r = read_key_list(source, "X"); break;
      default: r = read_all_values(source, "@PJL INFO X"); break;
    }
    EXPECT_EQ(r.result, 0) << reader;
    EXPECT_FALSE(r.has_value) << reader;
    EXPECT_EQ(source.reads, 2) << reader;
    EXPECT_EQ(source.paused_ms, 2 * kReadPauseMs) << reader;
  }
  ScriptedReplySource source({piece("KEY 1\r\n"), read_error()});
  EXPECT_EQ(collect_raw_reply(source, "NEVER").result, 0);
}

TEST(Readers, ZeroByteEndsThePieceText) {
  ScriptedReplySource source({piece(std::string("@PJL X\r\n\0CODE=1\r\n", 17)), piece("\r\nCODE=2\r\n")});
  EXPECT_EQ(read_keyed_value(source, "CODE=").value, "2\r");
}

TEST(ListReaders, FailOnSilenceAndUseOnlyTheFirstPieceWithData) {
  ScriptedReplySource silent;
  const ReaderResult none = read_key_list(silent, "A4");
  EXPECT_EQ(none.result, 0);
  EXPECT_FALSE(none.has_value);
  EXPECT_EQ(silent.reads, kReadBudget);

  ScriptedReplySource split({empty_read(), piece("@PJL INFO PAGES\r\n\tA4\t1\r\n"), piece("\tB5\t2\r\n\f")});
  const ReaderResult first = read_all_values(split, "@PJL INFO PAGES");
  EXPECT_EQ(first.result, 1);
  EXPECT_EQ(first.value, "A4=1");
  EXPECT_EQ(split.reads, 2);
}

TEST(ListReaders, AllValuesRefusesAnOverlongEchoWithoutReading) {
  ScriptedReplySource source({piece("x")});
  EXPECT_EQ(read_all_values(source, std::string(kMaxEchoChars + 1, 'E')).result, 0);
  EXPECT_EQ(source.reads, 0);
}

TEST(ListReaders, OverlongPieceIsReadWithinTheBuffer) {
  const std::string reply = "@PJL INFO PAGES\r\n\tA4\t" + std::string(20000, '9');
  ScriptedReplySource source({piece(reply)});
  const ReaderResult r = read_all_values(source, "@PJL INFO PAGES");
  EXPECT_EQ(r.value.size(), kReplyBufferSize - 1 - std::string("@PJL INFO PAGES\r\n\t").size());
}

TEST(RawCollection, DiscardsPiecesBeforeTheWaitKeyAndCollectsFullPieces) {
  const std::string head = "@PJL INFO KEY\r\n";
  const std::string full = head + std::string(kRawPieceSize - head.size(), 'a');  // exactly one full piece
  ScriptedReplySource source({piece("noise"), test_support::empty_read(), piece(full), test_support::empty_read(),
                              piece("end\r\n\f"), piece("never read")});
  const RawReply reply = collect_raw_reply(source, "KEY");
  EXPECT_EQ(reply.result, 1);
  // A full piece means more is coming; the empty read after it costs a pause, the short piece ends.
  EXPECT_EQ(reply.text.size(), kRawPieceSize + 6);
  EXPECT_TRUE(reply.text == full + "end\r\n\f");
  EXPECT_EQ(source.reads, 5);
  EXPECT_EQ(source.paused_ms, 3 * kReadPauseMs);
}

TEST(RawCollection, BudgetCountsEveryReadBeforeTheKeyAndKeepsTheOutputArea) {
  std::vector<test_support::ReadStep> noise(kReadBudget + 5, piece("noise"));
  ScriptedReplySource waiting(noise);
  const RawReply none = collect_raw_reply(waiting, "KEY");
  EXPECT_EQ(none.result, 1);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(waiting.reads, kReadBudget);

  std::vector<test_support::ReadStep> flood(6, piece("KEY" + std::string(kRawPieceSize - 3, 'z')));
  ScriptedReplySource big(flood);
  EXPECT_EQ(collect_raw_reply(big, "KEY").text.size(), kOutputAreaSize - 1);
}

// A printer that switched unsolicited status on sends it between a command and its answer, and
// keeps sending it. The messages are never taken for the answer.
struct StatusCase {
  const char* name;
  std::vector<std::string> pieces;
  std::string kept;  // what is left of the pieces, joined
};

class UnsolicitedStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(UnsolicitedStatus, IsCutOutOfEveryPiece) {
  bool inside = false;
  std::string kept;
  for (const std::string& p : GetParam().pieces) kept += strip_unsolicited_status(p, inside);
  EXPECT_EQ(kept, GetParam().kept);
}

const std::string kUstatus = "@PJL USTATUS DEVICE\r\nCODE=40000\r\nDISPLAY=\"Sleep\"\r\nONLINE=TRUE\r\n\f";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsolicitedStatus,
    ::testing::Values(StatusCase{"Alone", {kUstatus}, ""},
                      StatusCase{"BetweenEchoAndAnswer", {"@PJL INFO STATUS\r\n" + kUstatus + "CODE=10001\r\n\f"},
                                 "@PJL INFO STATUS\r\nCODE=10001\r\n\f"},
                      StatusCase{"SplitAcrossPieces", {"A" + kUstatus.substr(0, 25), kUstatus.substr(25) + "B"}, "AB"},
                      StatusCase{"NeverEnded", {"A" + kUstatus.substr(0, 25), "CODE=1\r\n"}, "A"},
                      StatusCase{"TwoInARow", {kUstatus + kUstatus + "X"}, "X"}),
    [](const auto& info) { return info.param.name; });

TEST(Readers, StatusBetweenEchoAndAnswerIsNotTheAnswer) {
  ScriptedReplySource keyed({piece("@PJL INFO STATUS\r\n" + kUstatus), piece("CODE=10001\r\n\f")});
  EXPECT_EQ(read_keyed_value(keyed, "CODE=").value, "10001\r");
  ScriptedReplySource list({piece(kUstatus), piece("@PJL INFO PAGES\r\n" + kUstatus + "\tA4\t7\r\n\f")});
  EXPECT_EQ(read_all_values(list, "@PJL INFO PAGES").value, "A4=7");
}

// A printer that never stops talking: every reader ends at its read budget, with the answer a
// silent printer gives, and not at the end of the flood.
TEST(Readers, AFloodEndsAtTheReadBudget) {
  const std::vector<test_support::ReadStep> flood(1000, piece(kUstatus));
  const std::vector<test_support::ReadStep> full_pieces(1000, piece(std::string(kRawPieceSize, 'z')));
  for (int reader = 0; reader < 5; ++reader) {
    ScriptedReplySource source(reader == 4 ? full_pieces : flood);
    ReaderResult r;
    switch (reader) {
      case 0: r = read_keyed_value(source, "CODE="); break;
      case 1: r = read_inquiry_value(source, "CODE"); break;
      case 2: r = read_key_list(source, "A4"); break;
      case 3: r = read_all_values(source, "@PJL INFO PAGES"); break;
      default: r.value = collect_raw_reply(source, "z").text; break;
    }
    EXPECT_LE(source.reads, kReadBudget) << reader;
    EXPECT_LE(source.clock.monotonic_ms(), kReplyTimeLimitMs) << reader;
    if (reader < 2) {
      EXPECT_TRUE(r.has_value) << reader;
      EXPECT_EQ(r.value, "") << reader;
    } else if (reader < 4) {
      EXPECT_FALSE(r.has_value) << reader;
    } else {
      EXPECT_EQ(r.value.size(), kOutputAreaSize - 1);  // the output area fills, and the reader stops
    }
  }
}

// Reads that each take long (a back channel that waits before it answers): the total time bound
// ends the reader before the read budget would.
TEST(Readers, SlowReadsEndAtTheTimeLimit) {
  for (int reader = 0; reader < 3; ++reader) {
    ScriptedReplySource source(std::vector<test_support::ReadStep>(1000, piece("@PJL INFO X\r\nnothing here\r\n")));
    source.read_cost_ms = 4000;
    switch (reader) {
      case 0: read_keyed_value(source, "CODE="); break;
      case 1: read_inquiry_value(source, "CODE"); break;
      default: collect_raw_reply(source, "NEVER"); break;
    }
    EXPECT_LT(source.reads, kReadBudget) << reader;
    // It ends with the first read that finds the limit passed: at most one read and pause beyond it.
    EXPECT_GE(source.clock.monotonic_ms(), kReplyTimeLimitMs) << reader;
    EXPECT_LE(source.clock.monotonic_ms(), kReplyTimeLimitMs + 4000 + kReadPauseMs) << reader;
  }
}

}  // namespace
}  // namespace orvek
