// The run-level pass: the "*" lines executed once per run.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/fs.h"
#include "run_level_pass.h"
#include "script_engine_fakes.h"
#include "support/scoped_environment.h"

namespace orvek {
namespace {

// Each test gets a fresh temporary folder that holds the script, the result file and its temp
// file. It also gets two port records: the first has a printer name and the second has none, so
// the port check below treats only the first as available.
class RunLevelPassTest : public ::testing::Test {
 protected:
  RunLevelPassTest() {
    state_.monitor_folder = dir_.path();
    state_.script_path = dir_.path() + "/script.csv";
    state_.data_file.data_path = dir_.path() + "/result.csv";
    state_.data_file.temp_path = dir_.path() + "/result.tmp";
    state_.computer_name = "HOST1";
    ports_.resize(2);
    ports_[0].port_name = "USB001";
    ports_[0].printer_name = "Laser";
    ports_[1].port_name = "LPT1:";
  }

  // Each call overwrites the script file and runs one pass over the same state, context and
  // services. Anything a pass changes in state_ or the log is therefore seen by the next call
  // within a test.
  void run(const std::string& script) {
    ASSERT_TRUE(platform::fs::write_file_atomic(state_.script_path, script));
    run_level_pass(state_, context_, services_);
  }
  // Reads the temp path, not the data path, because the pass writes its results there. A file that
  // was never created reads as an empty string.
  std::string written() const { return platform::fs::read_file(state_.data_file.temp_path).value_or(""); }

  platform::fs::TempDirectory dir_;
  // A date whose month and day differ, so a swapped stamp shows.
  platform::VirtualClock clock_{1773489159};  // 2026-03-14 11:52:39 UTC
  test_support::FakePortAccess port_;
  test_support::RecordingHooks hooks_;
  DebugLog log_{clock_};
  // This is declared after port_, hooks_, log_ and clock_ because it refers to them. Members are
  // constructed in declaration order, so moving it above them would bind it to objects not yet
  // built.
  EngineContext context_{port_, hooks_, log_, clock_};
  RunState state_;
  std::vector<PortRecord> ports_;
  // Collects each (list file, section) pair that the pass hands to the follow-up service, in call
  // order.
  std::vector<std::pair<std::string, std::string>> follow_ups_;
  RunLevelServices services_{ports_,
                             [](PortRecord& record) {
                               // The port check stands in for a real probe: a port with no printer
                               // name is flagged not-local and counts as unusable. In the
                               // PortChecks test this makes *NumOfPrinter report 1 and gives
                               // USB001 and LPT1: different flag words.
                               record.port_flags = record.printer_name.empty() ? port_flag::kNotLocal
                                                                               : port_flag::kAvailable;
                               return !record.printer_name.empty();
                             },
                             [this](const std::string& file, const std::string& section) {
                               follow_ups_.emplace_back(file, section);
                             }};
};

TEST_F(RunLevelPassTest, UnknownStarLineEndsThePassAndOtherLinesAreIgnored) {
  run("*IP,,,IPADDR,9\r\nPJL,X,X,L\r\n*Version,1.2,,VER\r\n*READYDELAY,5\r\n*FOO\r\n*REM,never\r\n");
  EXPECT_EQ(written(), "IPADDR,\"not support\"\r\nVER,\"1.2\"\r\n");
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"line 0: *IP,,,IPADDR,9\r", "pc 301|*IP|not support|IPADDR|9",
                                                    "line 2: *Version,1.2,,VER\r", "pc 304|*Version|1.2|VER|",
                                                    "line 3: *READYDELAY,5\r"}));
  EXPECT_EQ(clock_.total_slept_ms(), 0);  // printer-pass "*" lines do nothing here
}

// *RESULT joins the name onto the monitor folder with a backslash and derives the temp path by
// appending "_tmp". The later empty *RESULT leaves both paths as they were. The REM result
// replaces the stale file's old contents rather than adding to them.
TEST_F(RunLevelPassTest, ResultMovesBothPathsIntoTheMonitorFolder) {
  const std::string stale = dir_.path() + "/Ravlin.dat_tmp";
  ASSERT_TRUE(platform::fs::write_file_atomic(stale, "stale\r\n"));
  run("*RESULT,Ravlin.dat\r\n*REM,hello\r\n*RESULT,\r\n");
  EXPECT_EQ(state_.data_file.data_path, dir_.path() + "\\Ravlin.dat");
  EXPECT_EQ(state_.data_file.temp_path, dir_.path() + "\\Ravlin.dat_tmp");
  EXPECT_EQ(platform::fs::read_file(stale), "hello,\"\"\r\n");
}

// TZ is forced to UTC only while the pass runs, so the stamp matches the clock's UTC time. The
// hook receives the script's label STAMP, while the result file carries the label DATE.
TEST_F(RunLevelPassTest, TimeIsWrittenWithoutLeadingZeros) {
  {
    zentari_test::ScopedEnvironmentVariable utc("TZ", "UTC");
    run("*TIME,,,STAMP,2\r\n");
  }
  EXPECT_EQ(written(), "DATE,\"2026/3/14 11:52:39\"\r\n");
  EXPECT_EQ(hooks_.calls.back(), "pc 308|*TIME|2026/3/14 11:52:39|STAMP|2");
}

TEST_F(RunLevelPassTest, PortChecksCountAndListThePorts) {
  run("*NumOfPrinter,,,COUNT\r\n*PORTENUM\r\n");
  EXPECT_EQ(written(),
            "COUNT,\"1\"\r\n"
            "Port0,USB001,0xffffffff,0x00000001,Laser,PORTTYPE_AVAILABLE,AVAILABLE ,,\"\"\r\n"
            "Port1,LPT1:,0xffffffff,0x00000100,,PORTTYPE_NOTAVAILABLE,NotLOCAL ,,\"\"\r\n");
}

// Twelve NULLMARK characters come back as nine. The empty *PREPROCLIST asks for no follow-up. None
// of these lines writes anything to the result file.
TEST_F(RunLevelPassTest, RunStateLines) {
  state_.postproc_list_path = "from an earlier run";
  run("*NULLMARK,0123456789AB\r\n*PREPROCLIST,pre.ini\r\n*PREPROCLIST,\r\n*POSTPROCLIST,post.ini\r\n"
      "*DEBUGLOG," + dir_.path() + "/debug.log\r\n");
  EXPECT_EQ(state_.null_mark, "012345678");
  EXPECT_EQ(follow_ups_, (std::vector<std::pair<std::string, std::string>>{{"pre.ini", "PREPROC"}}));
  EXPECT_EQ(state_.postproc_list_path, "post.ini");
  EXPECT_EQ(log_.path(), dir_.path() + "/debug.log");
  EXPECT_EQ(written(), "");

  run("*REM,nothing else\r\n");
  EXPECT_EQ(state_.postproc_list_path, "");  // cleared at the start of every pass
}

// With no settings file in the current folder, the computer name is used. Once the settings file
// gives a PC entry under CLIENTINFO, that value wins. The second pass's line appears after the
// first's in the same temp file.
TEST_F(RunLevelPassTest, PcNameComesFromTheClientSettingsWhenGiven) {
  {
    zentari_test::ScopedCurrentDirectory in(dir_.path());
    run("*PCNAME,,,PC\r\n");
    ASSERT_TRUE(platform::fs::write_file_atomic(dir_.path() + "/zentari.ini", "[CLIENTINFO]\r\nPC=DESK-7\r\n"));
    run("*PCNAME,,,PC\r\n");
  }
  EXPECT_EQ(written(), "PC,\"HOST1\"\r\nPC,\"DESK-7\"\r\n");
}

}  // namespace
}  // namespace orvek
