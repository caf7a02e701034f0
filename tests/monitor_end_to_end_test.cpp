// The installed device monitor run for real: copied installation folder, emulated machine,
// printers simulated by pjlsim on loopback, the shipped profiles and small scripts of the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "platform/library.h"
#include "platform/named_mutex.h"
#include "support/installation.h"
#include "support/scoped_environment.h"

namespace {

using zentari_test::Installation;

// Matches whole lines only: "CODE,10001" is not found in a file whose line reads "CODE,100011", so
// each expectation pins the complete line text.
bool contains_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives every line a trailing "\n", so a line in the middle of the file sits between two "\n"
// characters, as the DATE regex below relies on; the text also serves as the failure message.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Writes a profile "Check": its script and a settings file naming the data file.
void write_check_profile(Installation& installation, const std::string& script) {
  installation.write_file("Check.csv", script);
  // The settings file names the data file "check.dat" in the installation folder, which is where
  // the tests below read it.
  installation.write_file("Check.ini", "[RESULT]\r\nfile=.\\check.dat\r\n");
}

// Two simulated printers on two ports; a run that goes through returns 1, while the early ends
// tested further down return 0.
TEST(MonitorEndToEnd, ReportProfileCollectsEveryPrinter) {
  Installation installation;
  const std::vector<int> ports = installation.start_printers({"mono-laser", "colour-laser"});
  installation.add_printer("LPT1:", ports[0], "Velmora LX-4200");
  installation.add_printer("USB001", ports[1], "Velmora CX-5300");

  EXPECT_EQ(installation.run_monitor("Ravlin"), 1);
  const std::vector<std::string> lines = installation.data_file("Ravlin.dat");
  const std::string text = joined(lines);

  // DATE must be quoted as a four-digit year followed by one- or two-digit month, day, hour,
  // minute and second, e.g. "2026/3/2 8:05:09".
  EXPECT_TRUE(std::regex_search(text, std::regex("\nDATE,\"\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2}\"\n")));
  EXPECT_TRUE(contains_line(lines, "NUMBER_OF_PRINTER,\"2\"")) << text;
  // The port line must match byte for byte, including the blank after AVAILABLE, the device ID as
  // the simulator reports it and the empty quoted value at the end.
  EXPECT_TRUE(contains_line(lines,
                            "Port0,LPT1:,0x00000000,0x00000001,Velmora LX-4200,PORTTYPE_AVAILABLE,AVAILABLE ,"
                            "MFG:Velmora;CMD:PJL,PCL,PCLXL;MDL:Velmora LX-4200 Series;CLS:PRINTER;"
                            "DES:Velmora LX-4200 Series;,\"\""))
      << text;
  // Values from both printers are mixed in one list; each missing line is reported with the whole
  // file.
  for (const char* expected : {
           "PRINTER_INDEX,0", "PRINTER_INDEX,1", "PORTNAME,\"USB001\"", "SERIAL_NUMBER,VCX5300B0098765",
           "DEVICE_TYPE,\"Velmora CX-5300 Series\"", "ENGINETYPE,\"LED\"", "CODE,10001",
           "MULTISTATUS,\"Status1=10001\",\"Status2=40038\",\"Status3=40610\"", "TOTAL_PAGE_COUNT,127634",
           // per-size counts of the colour printer, regrouped by *FIXPAGECOUNT
           "PRINT_PAGE_COUNT_A4_LETTER,\"98120\",", "PRINT_PAGE_COUNT_LEGAL_FOLIO,\"512\",",
           "PRINT_PAGE_COUNT_ENVELOPES,\"620\",", "PRINT_PAGE_COUNT_OTHERS,\"19000\",",
           "VMINFOREPLACECOUNT,A00104A10102A20101A30101,FF", "ERROR_HISTORY1_PAGECOUNT,\"120\",",
           "ERROR_HISTORY1,\"5016\",", "MODEL,\"CX-5300\"", "TOTAL,\"127634\""}) {
    EXPECT_TRUE(contains_line(lines, expected)) << expected << "\n" << text;
  }
  // Page counts by size of the mono printer, which reports grouped sizes itself.
  EXPECT_TRUE(contains_line(lines, "PRINT_PAGE_COUNT_A4_LETTER,\"41020\",")) << text;
  // A completed run leaves no temporary data file behind.
  EXPECT_FALSE(platform::fs::exists(installation.path("Ravlin.dat_tmp")));
}

TEST(MonitorEndToEnd, NotificationProfileCollectsStatusAndConsumables) {
  Installation installation;
  const std::vector<int> ports = installation.start_printers({"colour-laser"});
  installation.add_printer("USB001", ports[0], "Velmora CX-5300");

  EXPECT_EQ(installation.run_monitor("Notification"), 1);
  const std::vector<std::string> lines = installation.data_file("notification.dat");
  const std::string text = joined(lines);
  for (const char* expected : {"NUMBER_OF_PRINTER,\"1\"", "<Printer>,\"\"", "STATUS,\"CODE=10001\"",
                               "NOTIFICATIONGROUPID,\"NOTIFICATIONGROUPID=0\"", "STATUS2,\"CODE=40038\",",
                               "TOTAL_PAGE_COUNT,127634", "C_TONER_INK_REPLACE_COUNT,2"}) {
    EXPECT_TRUE(contains_line(lines, expected)) << expected << "\n" << text;
  }
  // Only the hex prefix and the closing FF are fixed here; the upper-case hex digits between them
  // may vary.
  EXPECT_TRUE(std::regex_search(text, std::regex("\nVMMAINTENANCEINFO,\"31010100[0-9A-F]*FF\",\n"))) << text;
}

// Runs that end early leave the data file of the previous run as it was.
TEST(MonitorEndToEnd, SecondInstanceExitsAtOnceAndChangesNothing) {
  Installation installation;
  installation.write_file("Ravlin.dat", "OLD\r\n");
  // The test holds the monitor's named mutex for as long as `held` lives, so the monitor finds
  // another instance running.
  auto held = platform::NamedMutex::create(installation.machine(), "Global\\Zentari-Monitor", true);
  ASSERT_TRUE(held.ok());

  // Ending at once gives exit code 0, and the old data file keeps its single line.
  EXPECT_EQ(installation.run_monitor("Ravlin"), 0);
  EXPECT_EQ(installation.data_file("Ravlin.dat"), std::vector<std::string>{"OLD"});
}

TEST(MonitorEndToEnd, MissingPortLibraryEndsTheRunWithoutTouchingTheDataFile) {
  Installation installation;
  installation.write_file("Ravlin.dat", "OLD\r\n");
  // Without the port library the run ends with 0 before any data file is written.
  platform::fs::remove_file(installation.path(platform::library_file_name("vmlm03a")));

  EXPECT_EQ(installation.run_monitor("Ravlin"), 0);
  EXPECT_EQ(installation.data_file("Ravlin.dat"), std::vector<std::string>{"OLD"});
}

// No printer is added, so no port is found; the run still returns 1, but the old file stays.
TEST(MonitorEndToEnd, NoPortsRetriesThenKeepsTheOldDataFile) {
  Installation installation;
  installation.write_file("Ravlin.dat", "OLD\r\n");

  EXPECT_EQ(installation.run_monitor("Ravlin"), 1);
  EXPECT_EQ(installation.data_file("Ravlin.dat"), std::vector<std::string>{"OLD"});
}

// Entries are run by consecutive index from 0: POSTPROC has no entry 2, so "after-gap" never runs.
// Entry 0 names "mark.exe" and still starts "mark". In PREPROC, mode 3 and a ';' in place of the
// comma leave no mark. PREPROC runs before POSTPROC, giving before, first, second.
TEST(MonitorEndToEnd, PostprocListRunsItsEntriesInOrderUpToTheFirstGap) {
  Installation installation;
  const std::vector<int> ports = installation.start_printers({"mono-laser"});
  installation.add_printer("LPT1:", ports[0], "Velmora LX-4200");
  // The follow-up helper is copied in as "mark"; each run appends its argument text to marks.txt
  // beside it.
  installation.write_file("mark", zentari_test::read_text_file(ZENTARI_TEST_FOLLOW_UP_MARK));
  Installation::make_executable(installation.path("mark"));
  installation.write_file("Check_list.ini",
                          "[POSTPROC]\r\n0=1,mark.exe first\r\n1=1,mark second\r\n3=1,mark after-gap\r\n"
                          "[PREPROC]\r\n0=1,mark before\r\n1=3,mark bad-mode\r\n2=1;mark no-comma\r\n");
  // Both directives name the same list file; each reads its own section of it.
  write_check_profile(installation, "*PREPROCLIST,Check_list.ini\r\n*POSTPROCLIST,Check_list.ini\r\n*REM,PC\r\n");

  EXPECT_EQ(installation.run_monitor("Check"), 1);
  EXPECT_EQ(zentari_test::lines_of(zentari_test::read_text_file(installation.path("marks.txt"))),
            (std::vector<std::string>{"before", "first", "second"}));
}

// The printers the status monitor watches get unsolicited status switched back on after the run;
// a name the spooler does not know is passed over.
TEST(MonitorEndToEnd, StatusMonitorPrintersGetUnsolicitedStatusBack) {
  Installation installation;
  const std::vector<int> ports = installation.start_printers({"mono-laser"});
  installation.add_printer("USB001", ports[0], "Printer One");
  // The spooler knows only "Printer One"; the test expects the lower-case entry to reach it, while
  // "No Such Printer" is passed over.
  platform::fs::write_file_atomic(installation.machine().profile_path("vmstatus.ini"),
                                  "[VMPJP04A]\r\nNo Such Printer=1\r\nprinter one=1\r\n");
  write_check_profile(installation, "*REM,PC\r\n");

  EXPECT_EQ(installation.run_monitor("Check"), 1);
  // The restore job is the run's last; its bytes may still be on their way into the printer.
  const std::string log = installation.simulator_log("USTATUS JOB=ON");
  // If an OFF was sent at all, the last one must come before the last DEVICE=ON, and a JOB=ON must
  // follow that ON.
  const std::size_t off = log.rfind("USTATUS DEVICE=OFF");
  const std::size_t on = log.rfind("USTATUS DEVICE=ON");
  ASSERT_NE(on, std::string::npos) << log;
  EXPECT_TRUE(off == std::string::npos || off < on) << log;
  EXPECT_NE(log.find("USTATUS JOB=ON", on), std::string::npos) << log;
}

// The profile's filter plug-in: a recording one sees the run's calls in their order; one whose
// GetWriteEnabelFlag says 0 keeps every line out, so the old data file is gone and none replaces it.
void install_plugin(Installation& installation, const std::string& plugin) {
  // The plug-in library is installed under the profile's own name "Check", which is what the run
  // loads as its filter.
  auto bytes = platform::fs::read_file(platform::fs::join(ZENTARI_TEST_PLUGINS, platform::library_file_name(plugin)));
  ASSERT_TRUE(bytes) << plugin;
  installation.write_file(platform::library_file_name("Check"), *bytes);
}

// The name is the text before the first '|'. The frequent calls are dropped, and consecutive
// repeats collapse: A, B, B, C gives A, B, C, while A, B, A keeps all three.
std::vector<std::string> call_names(const std::string& log) {
  std::vector<std::string> names;
  for (const std::string& line : zentari_test::lines_of(log)) {
    const std::string name = line.substr(0, line.find('|'));
    // Per-line, per-byte and per-write calls are many; the order of the rest is what is checked.
    if (name == "WriteTxRawDataToFilter" || name == "WriteRxRawDataToFilter" || name == "GetWriteEnabelFlag" ||
        name == "WriteCommandLineToFilter" || name == "WriteIEEE1284ID")
      continue;
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  return names;
}

TEST(MonitorEndToEnd, FilterPluginSeesTheRunInOrder) {
  Installation installation;
  const std::vector<int> ports = installation.start_printers({"mono-laser"});
  installation.add_printer("USB001", ports[0], "Printer One");
  install_plugin(installation, "recording_plugin");
  write_check_profile(installation, "*REM,PC\r\nREM,<Printer>\r\nPJL_INFO,ID,ID,,1\r\n");
  const std::string log = platform::fs::join(installation.folder(), "plugin.log");
  // Tells the recording plug-in where to write its log, for the lifetime of this object.
  zentari_test::ScopedEnvironmentVariable log_variable("ORVEK_TEST_PLUGIN_LOG", log);

  EXPECT_EQ(installation.run_monitor("Check"), 1);
  const std::string calls = zentari_test::read_text_file(log);
  // The two PR calls bracket the single printer's results, and the PC result comes before the
  // parameters are set.
  EXPECT_EQ(call_names(calls),
            (std::vector<std::string>{"OpenFilter", "WriteResultToFilterPC", "SetParametersToFilter",
                                      "OpenPrinterConfig", "WriteResultToFilterPR", "ClosePrinterConfig",
                                      "CloseFilter"}))
      << calls;
  // The plug-in sees the value as read, line end included (its log shows CR as \r).
  EXPECT_NE(calls.find("WriteResultToFilterPR|204|PJL_INFO|ID|ID|\"Velmora LX-4200 Series\"\\r|ID|1"), std::string::npos)
      << calls;
  // The command as sent is logged with its LF line end written as \n.
  EXPECT_NE(calls.find("WriteTxRawDataToFilter|@PJL INFO ID\\n"), std::string::npos) << calls;
}

// The old check.dat is removed, and with writing disabled no new one takes its place.
TEST(MonitorEndToEnd, PluginThatDisablesWritingLeavesNoDataFile) {
  Installation installation;
  const std::vector<int> ports = installation.start_printers({"mono-laser"});
  installation.add_printer("USB001", ports[0], "Printer One");
  install_plugin(installation, "write_disabled_plugin");
  installation.write_file("check.dat", "OLD\r\n");
  write_check_profile(installation, "*REM,PC\r\nREM,<Printer>\r\nPJL_INFO,ID,ID,,1\r\n");

  EXPECT_EQ(installation.run_monitor("Check"), 1);
  EXPECT_FALSE(platform::fs::exists(installation.path("check.dat")));
}

// Printers that must not be polled, or not past a point, each against a small script.
struct PassCase {
  const char* name;
  // Text containing '[' is written out as a profile file (see the test body); otherwise this names
  // a shipped profile.
  std::string profile;         // shipped profile name, or a profile text written by the test
  std::string script;
  std::vector<std::string> present;
  std::vector<std::string> absent;
  std::string port = "USB001";
  // Each pair is set as a spooler value of "Printer One" before the run, e.g. Jobs=hold.
  std::vector<std::pair<std::string, std::string>> printer_settings = {};  // spooler values of the printer
};

// Makes gtest print a case by its name in failure output.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class MonitorPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(MonitorPass, WritesWhatThePrinterAllows) {
  const PassCase& c = GetParam();
  Installation installation;
  std::string profile = c.profile;
  // A '[' marks profile text; it is saved in the installation folder and passed to the simulator
  // by path.
  if (profile.find('[') != std::string::npos) {
    installation.write_file("printer.profile", profile);
    profile = installation.path("printer.profile");
  }
  const std::vector<int> ports = installation.start_printers({profile});
  installation.add_printer(c.port, ports[0], "Printer One");
  // Spooler values are set after the printer is added and before the monitor runs.
  for (const auto& [key, value] : c.printer_settings) installation.spooler().set_printer_value("Printer One", key, value);
  write_check_profile(installation, c.script);

  EXPECT_EQ(installation.run_monitor("Check"), 1);
  const std::vector<std::string> lines = installation.data_file("check.dat");
  for (const std::string& line : c.present) EXPECT_TRUE(contains_line(lines, line)) << line << "\n" << joined(lines);
  for (const std::string& line : c.absent) EXPECT_FALSE(contains_line(lines, line)) << line << "\n" << joined(lines);
}

// *NULLMARK,N/A sets the text written for a value that never came, as in SECOND,"N/A" below;
// *PORTENUM gives the port lines.
const char* const kHeader = "*NULLMARK,N/A\r\n*PORTENUM\r\n";

// Each test is named after its case's name field. In SkipAndEnd, "" in present requires an empty
// line in the data file. The trailing positional fields set the port (e.g. "LPT1:") and the
// spooler values.
INSTANTIATE_TEST_SUITE_P(
    Printers, MonitorPass,
    ::testing::Values(
        PassCase{"SilentPrinterIsNotResponding", "silent",
                 std::string(kHeader) + "REM,<Printer>\r\n",
                 {},
                 {"<Printer>,\"\""}},
        PassCase{"OtherMakerEndsAtItsDeviceId", "other-maker",
                 std::string(kHeader) + "REM,<Printer>\r\nIEEE1284ID,,,ID\r\nREM,after-id\r\n",
                 {"<Printer>,\"\""},
                 {"after-id,\"\""}},
        PassCase{"OtherMakerAllowedGoesOn", "other-maker",
                 std::string(kHeader) + "*SUPPORTOTHERVENDOR,1\r\nREM,<Printer>\r\nIEEE1284ID,,,ID\r\nREM,after-id\r\n",
                 {"after-id,\"\""},
                 {}},
        PassCase{"DeviceWithoutPjlIsNotPolled",
                 "[device]\ndevice_id = MFG:Velmora;CMD:PCL;MDL:Velmora P-10;\n",
                 std::string(kHeader) + "REM,<Printer>\r\n",
                 {},
                 {"<Printer>,\"\""}},
        PassCase{"SkipAndEnd", "mono-laser",
                 std::string(kHeader) +
                     "SKIP,1\r\nREM,skipped\r\nSKIP,0\r\nREM,kept\r\nEND\r\nREM,after-end\r\n",
                 {"kept,\"\"", ""},
                 {"skipped,\"\"", "after-end,\"\""}},
        PassCase{"PrinterFallingSilentGetsTheNullMarkAndEndsItsPass",
                 "[device]\ndevice_id = MFG:Velmora;CMD:PJL;MDL:Velmora LX-1;\n[info PAGES]\n\\tA4\\t5\n"
                 // three answers: the device ID twice (*PORTENUM and the pass's own port check), FIRST
                 "[faults]\nsilent_after = 3\n",
                 std::string(kHeader) +
                     "PJL_INFO_ML,PAGES,*,FIRST,2\r\nTIMEOUT\r\nPJL_INFO_ML,PAGES,*,SECOND,2\r\nREM,after\r\n",
                 {"SECOND,\"N/A\""},
                 {"after,\"\""}},
        // A parallel port whose device reports paper end: not usable, and the port line says why.
        PassCase{"ParallelPortWithPaperEnd",
                 "[device]\ndevice_id = MFG:Velmora;CMD:PJL;MDL:Velmora LX-1;\nlpt_status = 0x38\n",
                 std::string(kHeader) + "REM,<Printer>\r\n",
                 {"Port0,LPT1:,0x00000000,0x00004000,Printer One,PORTTYPE_NOTAVAILABLE,LPTPERR ,"
                  "MFG:Velmora;CMD:PJL;MDL:Velmora LX-1;,\"\""},
                 {"<Printer>,\"\""},
                 "LPT1:"},
        PassCase{"ParallelPortReadyWithOtherBits", "[device]\ndevice_id = MFG:Velmora;CMD:PJL;MDL:Velmora LX-1;\n"
                 "lpt_status = 0x58\n",
                 std::string(kHeader) + "REM,<Printer>\r\nPJL_INFO,ID,ID,,1\r\n",
                 {"<Printer>,\"\"", "ID,\"Velmora LX-1\""},
                 {},
                 "LPT1:"},
        // A spooler that never lets a job through: the opening sequence fails, nothing is asked.
        PassCase{"HeldJobsRefuseEverySend", "mono-laser",
                 std::string(kHeader) + "REM,<Printer>\r\nPJL_INFO,ID,ID,,1\r\n",
                 {},
                 {"<Printer>,\"\""},
                 "USB001",
                 {{"Jobs", "hold"}}}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

}  // namespace
