// The debug log: entry layouts, the clock that starts with the log, and the limits on what is
// logged.
#include <gtest/gtest.h>

#include <string>

#include "debug_log.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace orvek {
namespace {

class DebugLogTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder, so a log left by one test cannot reach another.
  platform::fs::TempDirectory dir{"orvek-log"};
  std::string path = platform::fs::join(dir.path(), "debug.log");
  // The log takes its time from this virtual clock, so entry stamps depend only on the advance_ms
  // calls.
  platform::VirtualClock clock;
  DebugLog log{clock};

  // A missing file reads as "<no file>", so a log that was never created differs from an empty
  // one.
  std::string contents() const { return platform::fs::read_file(path).value_or("<no file>"); }
};

const std::string kRule(78, '=');

TEST_F(DebugLogTest, NothingIsWrittenWithoutAPath) {
  log.sent("@PJL\n");
  log.received("reply");
  log.append("text");
  log.pass_header("Laser", "USB001", "MFG:X;");
  // Without start no path is set, so every call above is dropped and no file is made.
  EXPECT_FALSE(log.active());
  EXPECT_FALSE(platform::fs::exists(path));
}

TEST_F(DebugLogTest, EntryLayouts) {
  clock.advance_ms(5000);  // before the start: does not count
  log.start(path);
  log.pass_header("Laser", "USB001", "MFG:X;MDL:Y;");
  // Stamps are milliseconds since start in eight lower-case hex digits: the send prints 00001234,
  // and the receive, 0xABCDE later, prints 000acf12 (0x1234 + 0xABCDE); the 5000 ms before start
  // are not counted.
  clock.advance_ms(0x1234);
  log.sent("@PJL INFO ID\n");
  clock.advance_ms(0xABCDE);
  log.received("@PJL INFO ID\r\n\"Y\"\r\n\f");
  log.append("tail");

  const std::string expected = "\r\n" + kRule + "\r\n" +
                               "      DRIVER  Laser\r\n"
                               "        PORT  USB001\r\n"
                               "MFG:X;MDL:Y;" +
                               "\r\n" + kRule + "\r\n" +
                               "\r\n-------------------\r\nTRANSMIT (00001234):\r\n@PJL INFO ID\n\r\n"
                               "\r\nRECEIVE  (000acf12):\r\n@PJL INFO ID\r\n\"Y\"\r\n\f\r\n\r\n"
                               "tail";
  EXPECT_EQ(contents(), expected);
}

TEST_F(DebugLogTest, StartDeletesTheOldLogAndRestartsTheClock) {
  log.start(path);
  clock.advance_ms(70000);
  log.sent("first");
  // Restarting deletes "first" and resets time zero, so 16 ms later the stamp is 00000010 (16 in
  // hex), not a count from the first start.
  log.start(path);
  clock.advance_ms(16);
  log.sent("second");
  EXPECT_EQ(contents(), "\r\n-------------------\r\nTRANSMIT (00000010):\r\nsecond\r\n");
}

TEST_F(DebugLogTest, TextsPastTheLimitAreNotLogged) {
  log.start(path);
  // 9000 and 8113 characters are refused while 8112 is logged in the next test; with all three
  // refused the file is never created.
  log.received(std::string(9000, 'r'));
  log.sent(std::string(8113, 's'));
  log.append(std::string(8113, 'a'));
  EXPECT_EQ(contents(), "<no file>");
}

TEST_F(DebugLogTest, LongEntriesAreCutAt1023Characters) {
  log.start(path);
  const std::string text(8112, 'x');
  log.received(text);
  // The head is 24 characters, so 1023 - 24 = 999 of the 8112 x's remain.
  const std::string head = "\r\nRECEIVE  (00000000):\r\n";
  // The cut entry loses its own line end; the separate "\r\n" that follows every receive stays.
  EXPECT_EQ(contents(), head + std::string(1023 - head.size(), 'x') + "\r\n");
}

TEST_F(DebugLogTest, TextEndsAtItsFirstZeroByte) {
  log.start(path);
  // The explicit length 21 keeps the zero byte and "tail" in the string, but the log stops at the
  // zero.
  log.sent(std::string("\x1B%-12345X@PJL \n\0tail", 21));
  EXPECT_EQ(contents(), "\r\n-------------------\r\nTRANSMIT (00000000):\r\n\x1B%-12345X@PJL \n\r\n");
}

TEST_F(DebugLogTest, AnEntryThatCannotBeWrittenIsNoticed) {
  log.start(path);
  ASSERT_TRUE(platform::fs::make_directory(path));  // every append fails, as on a full disk
  log.sent("@PJL\n");
  EXPECT_TRUE(log.entry_lost());
  // The folder must be removed before start, or the new log could not be created either.
  platform::fs::remove_tree(path);
  log.start(path);  // a new log starts whole
  EXPECT_FALSE(log.entry_lost());
}

}  // namespace
}  // namespace orvek
