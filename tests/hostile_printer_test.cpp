// The installed monitor against printers that misbehave on purpose (pjlsim's hostile faults) and
// on a disk that fills up: no printer can break a line of the data file or hold the pass, and a
// file that could not be written whole never replaces a good one.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/data_file_shape.h"
#include "support/installation.h"

namespace {

using zentari_test::Installation;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool contains_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The colour laser's shipped profile with faults of the test's own.
std::string colour_laser_with(const std::string& faults) {
  const std::string shipped = zentari_test::read_text_file(std::string(zentari_test::kInstalledDirectory) +
                                                           "/pjlsim-profiles/colour-laser.profile");
  return shipped + "\n[faults]\n" + faults;
}

// A printer pass whose key never comes: only the read budget ends it.
const char* const kWaitingScript =
    "*NULLMARK,N/A\r\n*PORTENUM\r\nREM,<Printer>\r\n"
    "PJL,INFO STATUS,NOSUCH=,NOSUCH,1\r\n"
    "PJL_INFO,PAGECOUNT,PAGECOUNT=,TOTAL_PAGE_COUNT,1\r\n"
    "PJL_INFO_NOTPROCESSRETURNEDVALUE,MULTISTATUS,,MULTISTATUS\r\n"
    "REM,after\r\n";

struct HostileCase {
  const char* name;
  std::string faults;
  std::string profile;  // "Ravlin", or "Check" with kWaitingScript
  std::vector<std::string> present;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostilePrinter : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePrinter, CannotBreakTheDataFileOrHoldThePass) {
  const HostileCase& c = GetParam();
  Installation installation;
  installation.write_file("printer.profile", colour_laser_with(c.faults));
  const std::vector<int> ports = installation.start_printers({installation.path("printer.profile")});
  installation.add_printer("USB001", ports[0], "Velmora CX-5300");
  std::string data_name = "Ravlin.dat";
  if (c.profile == "Check") {
    installation.write_file("Check.csv", kWaitingScript);
    installation.write_file("Check.ini", "[RESULT]\r\nfile=.\\check.dat\r\n");
    data_name = "check.dat";
  }

  EXPECT_EQ(installation.run_monitor(c.profile), 1);
  const std::string bytes = zentari_test::read_text_file(installation.path(data_name));
  const std::vector<std::string> lines = zentari_test::lines_of(bytes);
  EXPECT_EQ(zentari_test::data_file_shape_fault(bytes), "") << bytes;
  for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("FORGED")) << joined(lines);
  for (const std::string& line : c.present) EXPECT_TRUE(contains_line(lines, line)) << line << "\n" << joined(lines);
}

const std::string kColourStatuses = "MULTISTATUS,\"Status1=10001\",\"Status2=40038\",\"Status3=40610\"";

INSTANTIATE_TEST_SUITE_P(
    Faults, HostilePrinter,
    ::testing::Values(
        HostileCase{"CrLfInsideValues", "value_break = crlf\n", "Ravlin", {"<Printer>,\"\""}},
        HostileCase{"BareCrInsideValues", "value_break = cr\n", "Ravlin", {"<Printer>,\"\""}},
        HostileCase{"BareLfInsideValues", "value_break = lf\n", "Ravlin", {"<Printer>,\"\""}},
        HostileCase{"OddQuoteInsideValues", "value_break = crlf\nbreak_text = \"Ready\n", "Ravlin",
                    {"<Printer>,\"\""}},
        // The status between echo and answer is no part of the answer: the multistatus lists the
        // printer's own three statuses only.
        HostileCase{"StatusBetweenEchoAndAnswer", "ustatus_in_replies = true\n", "Ravlin",
                    {kColourStatuses, "TOTAL_PAGE_COUNT,127634", "CODE,10001"}},
        // A printer that never stops sending status: the key that never comes costs the read
        // budget, and the pass goes on.
        HostileCase{"StatusFlood", "ustatus_flood_ms = 5\n", "Check",
                    {"NOSUCH,", "TOTAL_PAGE_COUNT,127634", kColourStatuses, "after,\"\""}},
        HostileCase{"ReplyLargerThanAnyBuffer", "padding_bytes = 40000\n", "Ravlin", {"<Printer>,\"\""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fills up: the monitor runs with a file-size limit (a write beyond it fails, as on a
// full disk, and the signal it would raise is ignored), so its temporary data file and its debug
// log stay short. The last complete data file survives, and stderr says what went wrong.
TEST(FullDisk, IncompleteDataFileNeverReplacesTheLastGoodOne) {
  Installation installation;
  const std::vector<int> ports = installation.start_printers({"colour-laser"});
  installation.add_printer("USB001", ports[0], "Velmora CX-5300");
  installation.write_file("Check.csv",
                          "*DEBUGLOG,debug.log\r\n*NULLMARK,N/A\r\n*PORTENUM\r\nREM,<Printer>\r\n"
                          "PJL_INFO,ID,ID,DEVICE_TYPE,1\r\nPJL_INQUIRE,SERIALNUMBER,SERIALNUMBER,SERIAL_NUMBER,1\r\n"
                          "PJL_INFO_ML,PAGES,*,PAGES_BY_SIZE,2\r\nPJL_INFO_NOTPROCESSRETURNEDVALUE,MULTISTATUS,,MULTISTATUS\r\n"
                          "PJL_INFO_NOTPROCESSRETURNEDVALUE_DIVIDE,ERRORHISTORYUSER\r\n");
  installation.write_file("Check.ini", "[RESULT]\r\nfile=.\\check.dat\r\n");
  const std::string good = "GOOD,\"the last complete run\"\r\n";
  installation.write_file("check.dat", good);

  // The limit is in blocks of 512 bytes; one block is less than this run writes.
  const std::string errors = installation.path("errors.txt");
  platform::StartOptions options;
  options.starter_directory = installation.folder();
  options.working_directory = installation.folder();
  options.wait = platform::WaitMode::UntilExit;
  options.timeout_ms = 120000 * platform::time_scale();  // real time: this process divides its waits by the scale
  const auto result = platform::start_process(
      "/bin/sh -c \"trap '' XFSZ; ulimit -f 1; exec ./orvek Check 2>'" + errors + "'\"", options,
      platform::system_clock());
  ASSERT_TRUE(result) << result.status().message();
  ASSERT_TRUE(result->finished);
  EXPECT_EQ(result->exit_code, 1);
  EXPECT_EQ(zentari_test::read_text_file(installation.path("check.dat")), good);
  EXPECT_FALSE(platform::fs::exists(installation.path("result.tmp")));
  const std::string stderr_text = zentari_test::read_text_file(errors);
  EXPECT_NE(stderr_text.find("could not be written completely"), std::string::npos) << stderr_text;
  EXPECT_NE(stderr_text.find("the debug log"), std::string::npos) << stderr_text;

  // Without the limit the same run replaces the data file.
  EXPECT_EQ(installation.run_monitor("Check"), 1);
  EXPECT_TRUE(contains_line(installation.data_file("check.dat"), "DEVICE_TYPE,\"Velmora CX-5300 Series\""));
}

// The spooler's files on a full disk: a change that cannot be written whole leaves the old
// configuration in place, and zmachine says so.
TEST(FullDisk, SpoolerConfigurationSurvivesAFailedChange) {
  Installation installation;
  const std::string config = platform::fs::join(installation.machine().spool_directory(), "spooler.ini");
  ASSERT_TRUE(installation.spooler().add_port("LPT1:", "socket://127.0.0.1:9"));
  for (int i = 0; i < 20; ++i) installation.spooler().add_printer("Printer with a long name " + std::to_string(i), "LPT1:");
  const std::string config_before = zentari_test::read_text_file(config);
  ASSERT_GT(config_before.size(), 512u);

  const std::string errors = installation.path("errors.txt");
  platform::StartOptions options;
  options.wait = platform::WaitMode::UntilExit;
  options.timeout_ms = 60000 * platform::time_scale();  // real time: this process divides its waits by the scale
  const auto result = platform::start_process(
      "/bin/sh -c \"trap '' XFSZ; ulimit -f 1; exec '" + std::string(zentari_test::kInstalledDirectory) +
          "/zmachine' spool add-printer Another LPT1: 2>'" + errors + "'\"",
      options, platform::system_clock());
  ASSERT_TRUE(result) << result.status().message();
  ASSERT_TRUE(result->finished);
  EXPECT_NE(result->exit_code, 0);
  EXPECT_EQ(zentari_test::read_text_file(config), config_before);
  EXPECT_FALSE(zentari_test::read_text_file(errors).empty());
}

}  // namespace
