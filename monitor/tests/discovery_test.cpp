// The port table built from the spooler and the port check, with a scripted port library and a
// real emulated spooler on a private machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery.h"
#include "fake_port_library.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "temp_machine.h"

namespace orvek {
namespace {

using test_support::FakePortLibrary;

// Ports whose device is never reached here: the port library is scripted.
constexpr char kNoDevice[] = "socket://127.0.0.1:9";

// Each test gets a private emulated spooler, a virtual clock shared by the fake library and
// Discovery, and a filter that records what it hears; waits advance this clock, so retry timing
// shows up as call times, not real delay.
class PortCheck : public ::testing::Test {
 protected:
  test_support::TempMachine temp;
  platform::Spooler& spooler = *temp.spooler;
  platform::VirtualClock clock;
  FakePortLibrary fake{clock};
  PortLibrary library = fake.library();
  test_support::RecordingFilter filter;
  Discovery discovery{library, spooler, clock, filter};

  // Adds the port and one printer on it with the given spooler status, and returns a record
  // holding only the port, printer and status, with flags and handle at their defaults.
  PortRecord install(const std::string& port, const std::string& printer, std::uint32_t status = 0) {
    EXPECT_TRUE(spooler.add_port(port, kNoDevice));
    EXPECT_TRUE(spooler.add_printer(printer, port, status));
    PortRecord record;
    record.port_name = port;
    record.printer_name = printer;
    record.spooler_status = status;
    return record;
  }
};

TEST_F(PortCheck, PortTableFollowsTheSpoolerPortsAndChoosesPrinters) {
  ASSERT_TRUE(spooler.add_port("LPT1:", kNoDevice));
  ASSERT_TRUE(spooler.add_port("USB001", kNoDevice));
  ASSERT_TRUE(spooler.add_port("FILE:", kNoDevice));
  ASSERT_TRUE(spooler.add_printer("Paused USB", "USB001", 0x1));
  ASSERT_TRUE(spooler.add_printer("Healthy USB", "usb001", 0x0));
  ASSERT_TRUE(spooler.add_printer("Paused LPT", "LPT1:", 0x1));
  ASSERT_TRUE(spooler.add_printer("Error LPT", "LPT1:", 0x2));

  // Rows follow the order the ports were added; USB001 matches the printer set on "usb001"
  // regardless of case, and LPT1: takes the error printer over the paused one.
  const std::vector<PortRecord> table = discovery.build_port_table();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].port_name, "LPT1:");
  EXPECT_EQ(table[0].printer_name, "Error LPT");
  EXPECT_EQ(table[0].spooler_status, 0x2u);
  EXPECT_EQ(table[1].port_name, "USB001");
  EXPECT_EQ(table[1].printer_name, "Healthy USB");
  EXPECT_EQ(table[1].spooler_status, 0x0u);
  EXPECT_EQ(table[2].port_name, "FILE:");
  EXPECT_EQ(table[2].printer_name, "");
  // FILE: has no printer, so its name is empty and its status is the kNoPrinterStatus marker.
  EXPECT_EQ(table[2].spooler_status, kNoPrinterStatus);
  // Building the table checks no port, so flags stay zero and no handle is held.
  for (const PortRecord& record : table) {
    EXPECT_EQ(record.port_flags, 0u);
    EXPECT_FALSE(record.has_handle());
  }
}

// A spooler that cannot be read gives no port table either, but says why, so the run does not
// take it for a machine without printers.
TEST_F(PortCheck, ASpoolerThatCannotBeReadIsToldApartFromOneWithoutPorts) {
  EXPECT_TRUE(discovery.build_port_table().empty());
  // A spooler with no ports is a valid answer, so no failure text is set.
  EXPECT_EQ(discovery.spooler_failure(), "") << "no ports is an answer";

  const std::string config = platform::fs::join(temp.machine.spool_directory(), "spooler.ini");
  // A folder where spooler.ini belongs makes the spooler unreadable; the table is still empty, but
  // now the failure text names the file.
  ASSERT_TRUE(platform::fs::make_directories(config));
  EXPECT_TRUE(discovery.build_port_table().empty());
  EXPECT_NE(discovery.spooler_failure().find("spooler.ini"), std::string::npos) << discovery.spooler_failure();

  ASSERT_TRUE(platform::fs::remove_tree(config));
  ASSERT_TRUE(spooler.add_port("LPT1:", kNoDevice));
  // Once the spooler is readable again, the next build clears the failure text.
  EXPECT_EQ(discovery.build_port_table().size(), 1u);
  EXPECT_EQ(discovery.spooler_failure(), "");
}

TEST_F(PortCheck, NoPortsGiveAnEmptyTable) { EXPECT_TRUE(discovery.build_port_table().empty()); }

TEST_F(PortCheck, HealthyUsbPrinterIsAvailable) {
  PortRecord record = install("USB001", "Laser");
  EXPECT_TRUE(discovery.check_port(record));
  EXPECT_EQ(record.port_flags, port_flag::kAvailable);
  EXPECT_EQ(record.device_id, "MFG:Velmora;CMD:PJL,PCL;MDL:Laser 1234 Series;");
  EXPECT_EQ(record.model, "Laser 1234 Series");
  // A clean check opens by printer name, acquires handle 7 in mode 1, reads the ID once, then
  // releases and closes, without any sleep.
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"open Laser", "acquire 7 1", "id", "release 7", "close 7"}));
  // The filter receives the ID text followed by its length, 46.
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"IEEE1284ID MFG:Velmora;CMD:PJL,PCL;MDL:Laser 1234 Series;|46"}));
  EXPECT_FALSE(record.has_handle()) << "the check's handle is its own";
  EXPECT_EQ(clock.total_slept_ms(), 0);
}

TEST_F(PortCheck, RecordWithoutPrinterIsNotCheckedAndKeepsItsFlags) {
  PortRecord record;
  record.port_name = "USB001";
  record.port_flags = 0x1234;
  // Without a printer name, check_port returns false before touching the library or the flags.
  EXPECT_FALSE(discovery.check_port(record));
  EXPECT_EQ(record.port_flags, 0x1234u);
  EXPECT_TRUE(fake.calls.empty());
}

struct OpenCase {
  const char* name;
  const char* port;
  int failures;  // opens that fail before one succeeds
  // Virtual times, in ms from the fixture's start, at which each open was made.
  std::vector<std::int64_t> open_times;
  std::uint32_t flags;
  bool usable;
};

class OpenRetries : public PortCheck, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRetries, RetriesByPortKind) {
  const OpenCase& c = GetParam();
  PortRecord record = install(c.port, "Printer");
  // Both 0 and -1 mean "no handle".
  for (int i = 0; i < c.failures; ++i) fake.open_results.push_back(i % 2 == 0 ? 0 : -1);
  EXPECT_EQ(discovery.check_port(record), c.usable);
  EXPECT_EQ(fake.times_of("open Printer"), c.open_times);
  EXPECT_EQ(record.port_flags, c.flags);
  EXPECT_EQ(port_flag_names(record.port_flags), port_flag_names(c.flags));
}

// More failures than any port kind tries, so every open in such a case fails.
constexpr int kAlways = 100;
// Traced from the times: USB001 is tried twice 100 ms apart, LPT1: nine times 300 ms apart, LPT3:
// three times 100 ms apart; COM1: and USBX01 are opened once and then marked kNotLocal.
INSTANTIATE_TEST_SUITE_P(
    Ports, OpenRetries,
    ::testing::Values(OpenCase{"UsbSecondTry", "USB001", 1, {0, 100}, port_flag::kAvailable, true},
                      OpenCase{"UsbNeverOpens", "USB001", kAlways, {0, 100}, 0, false},
                      OpenCase{"Lpt1FourthTry", "LPT1:", 3, {0, 300, 600, 900}, port_flag::kAvailable, true},
                      OpenCase{"Lpt1NeverOpens",
                               "LPT1:",
                               kAlways,
                               {0, 300, 600, 900, 1200, 1500, 1800, 2100, 2400},
                               0,
                               false},
                      OpenCase{"Lpt3NeverOpens", "LPT3:", kAlways, {0, 100, 200}, 0, false},
                      OpenCase{"Com1IsNotLocal", "COM1:", kAlways, {0}, port_flag::kNotLocal, false},
                      OpenCase{"UsbLikeNameIsNotUsb", "USBX01", kAlways, {0}, port_flag::kNotLocal, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortCheck, UnopenedPortSkipsTheSpoolerChecks) {
  PortRecord record = install("USB001", "Printer", 0x1);
  ASSERT_TRUE(spooler.add_job("Printer", 0, "pending"));
  // Both USB tries fail, so the paused status and pending job add no flags; zero flags name as
  // UNKNOWNERR.
  fake.open_results = {0, 0};
  EXPECT_FALSE(discovery.check_port(record));
  EXPECT_EQ(record.port_flags, 0u);
  EXPECT_EQ(port_flag_names(record.port_flags), "UNKNOWNERR ");
}

TEST_F(PortCheck, PortHeldByAnotherUserIsInUse) {
  PortRecord record = install("USB001", "Printer");
  // An acquire result of 0 marks the port kInUse.
  fake.acquire_results = {0};
  EXPECT_FALSE(discovery.check_port(record));
  EXPECT_EQ(record.port_flags, port_flag::kInUse);
  // Not acquired, so not released; the handle is still closed.
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"open Printer", "acquire 7 1", "close 7"}));
  // No ID is read on a held port, so the filter hears nothing.
  EXPECT_TRUE(filter.calls.empty());
}

struct IdCase {
  int failures;
  std::vector<std::int64_t> read_times;
  std::uint32_t flags;
  bool usable;
};

class DeviceIdRetries : public PortCheck, public ::testing::WithParamInterface<IdCase> {};

TEST_P(DeviceIdRetries, WaitsOneThenSevenSeconds) {
  const IdCase& c = GetParam();
  PortRecord record = install("USB001", "Printer");
  // Each scripted failure returns 0 with an empty ID; the reads after them get the default ID.
  for (int i = 0; i < c.failures; ++i) fake.id_reads.push_back({0, ""});
  EXPECT_EQ(discovery.check_port(record), c.usable);
  EXPECT_EQ(fake.times_of("id"), c.read_times);
  EXPECT_EQ(record.port_flags, c.flags);
  // The plug-in hears of every read, failed or not.
  EXPECT_EQ(filter.count_prefix("IEEE1284ID "), c.read_times.size());
  EXPECT_EQ(fake.count("release 7"), 1u);
  EXPECT_EQ(fake.names().back(), "close 7");
  if (!c.usable) {
    EXPECT_EQ(record.device_id, "");
    EXPECT_EQ(record.model, "");
  }
}

// Reads fall at 0, 1000 and 8000 ms; three failures give kNotResponse and an empty ID and model,
// yet the port is still released once and closed last.
INSTANTIATE_TEST_SUITE_P(Tries, DeviceIdRetries,
                         ::testing::Values(IdCase{0, {0}, port_flag::kAvailable, true},
                                           IdCase{1, {0, 1000}, port_flag::kAvailable, true},
                                           IdCase{2, {0, 1000, 8000}, port_flag::kAvailable, true},
                                           IdCase{3, {0, 1000, 8000}, port_flag::kNotResponse, false}));

TEST_F(PortCheck, DeviceIdEndsAfterTheReturnedLength) {
  PortRecord record = install("USB001", "Printer");
  // The reported 13 overrides the 20 bytes copied, so the ID stops at "MFG:X;CMD:PJL", its MDL key
  // is lost and the model stays empty.
  fake.id_reads.push_back({1, "MFG:X;CMD:PJL;MDL:Y;", 13});
  EXPECT_TRUE(discovery.check_port(record));
  EXPECT_EQ(record.device_id, "MFG:X;CMD:PJL");
  EXPECT_EQ(record.model, "");
}

TEST_F(PortCheck, LengthBeyondTheBufferIsCutToIt) {
  PortRecord record = install("USB001", "Printer");
  const std::string id = "MFG:X;CMD:PJL;MDL:Y;" + std::string(600, 'z');
  // The reported 70000 is cut to 510, and that cut length is what both the record and the filter
  // receive.
  fake.id_reads.push_back({1, id, 70000});
  EXPECT_TRUE(discovery.check_port(record));
  EXPECT_EQ(record.device_id, id.substr(0, 510));
  ASSERT_EQ(filter.calls.size(), 1u);
  EXPECT_EQ(filter.calls[0], "IEEE1284ID " + id.substr(0, 510) + "|510");
}

struct StatusCase {
  const char* name;
  std::vector<FakePortLibrary::StatusRead> reads;
  bool keep_last;  // the last read repeats forever
  std::uint32_t flags;
  bool usable;
  std::vector<std::int64_t> read_times;
};

class ParallelStatus : public PortCheck, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ParallelStatus, NotReadyPortGetsSixSeconds) {
  const StatusCase& c = GetParam();
  PortRecord record = install("LPT1:", "Printer");
  // Scripted reads come first; with keep_last the final one also becomes the default, so every
  // later read repeats it.
  fake.status_reads.assign(c.reads.begin(), c.reads.end());
  if (c.keep_last) fake.status_default = c.reads.back();
  EXPECT_EQ(discovery.check_port(record), c.usable);
  EXPECT_EQ(record.port_flags, c.flags);
  EXPECT_EQ(fake.times_of("status"), c.read_times);
  const auto names = fake.names();
  ASSERT_GE(names.size(), 2u);
  // Release and then close end every check, whatever the status byte said.
  EXPECT_EQ(names[names.size() - 2], "release 7");
  EXPECT_EQ(names.back(), "close 7");
}

// A port that stays not ready is read six times, one second apart.
const std::vector<std::int64_t> kSixReads = {0, 1000, 2000, 3000, 4000, 5000};
// Per these cases, 0x18 is ready and the 0x40 bit is ignored; 0x10 alone gives kLptFault, 0x08
// alone kLptNotSelected, 0x00 both, 0x38 kLptPaperError; a failed read is never taken as not
// ready.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ParallelStatus,
    ::testing::Values(
        StatusCase{"Ready", {{1, 0x18}}, false, port_flag::kAvailable, true, {0}},
        StatusCase{"OtherBitsIgnored", {{1, 0x58}}, false, port_flag::kAvailable, true, {0}},
        StatusCase{"ReadyOnSecondRead", {{1, 0x10}, {1, 0x18}}, false, port_flag::kAvailable, true, {0, 1000}},
        StatusCase{"NeitherSelectedNorErrorFree",
                   {{1, 0x00}},
                   true,
                   port_flag::kLptNotSelected | port_flag::kLptFault,
                   false,
                   kSixReads},
        StatusCase{"PaperEnd", {{1, 0x38}}, true, port_flag::kLptPaperError, false, kSixReads},
        StatusCase{"NotSelected", {{1, 0x08}}, true, port_flag::kLptNotSelected, false, kSixReads},
        StatusCase{"Fault", {{1, 0x10}}, true, port_flag::kLptFault, false, kSixReads},
        // Only a last read that succeeded can say "not ready".
        StatusCase{"LastReadFailed", {{1, 0x10}, {0, 0}}, false, port_flag::kAvailable, true, {0, 1000}},
        StatusCase{"FirstReadFailed", {{0, 0}}, false, port_flag::kAvailable, true, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortCheck, NotReadyParallelPortWaitsAfterEveryRead) {
  PortRecord record = install("LPT2:", "Printer");
  fake.status_default = {1, 0x00};
  EXPECT_FALSE(discovery.check_port(record));
  // A wait follows each of the six reads, the last one included, so 6000 ms are slept in all.
  EXPECT_EQ(clock.total_slept_ms(), 6000);
}

TEST_F(PortCheck, UsbPortStatusIsNotRead) {
  PortRecord record = install("USB001", "Printer");
  fake.status_default = {1, 0x00};
  EXPECT_TRUE(discovery.check_port(record));
  // Status bytes are read only for parallel ports, so a not-ready byte cannot fail a USB port.
  EXPECT_EQ(fake.count("status"), 0u);
}

TEST_F(PortCheck, UnfinishedJobMeansJobExists) {
  PortRecord record = install("USB001", "Printer");
  ASSERT_TRUE(spooler.add_job("Printer", platform::job_status::kComplete, "done"));
  ASSERT_TRUE(spooler.add_job("Printer", platform::job_status::kPrinted, "printed"));
  ASSERT_TRUE(spooler.add_job("Printer", platform::job_status::kDeleting, "going"));
  ASSERT_TRUE(spooler.add_job("Printer", platform::job_status::kOffline, "offline"));
  // Complete, printed, deleting and offline jobs count as finished and add no flag.
  EXPECT_TRUE(discovery.check_port(record)) << "finished jobs do not count";
  EXPECT_EQ(record.port_flags, port_flag::kAvailable);

  ASSERT_TRUE(spooler.add_job("Printer", platform::job_status::kPaused, "waiting"));
  // A paused job is unfinished: kJobExists joins kAvailable and the check fails, though the name
  // list shows JOBEXISTS alone.
  EXPECT_FALSE(discovery.check_port(record));
  EXPECT_EQ(record.port_flags, port_flag::kAvailable | port_flag::kJobExists);
  EXPECT_EQ(port_flag_names(record.port_flags), "JOBEXISTS ");
}

TEST_F(PortCheck, PrintingPrinterIsChosenAtOnceButFoundPausedAndOffline) {
  ASSERT_TRUE(spooler.add_port("USB001", kNoDevice));
  ASSERT_TRUE(spooler.add_printer("Printing", "USB001", platform::printer_status::kPrinting));
  ASSERT_TRUE(spooler.add_printer("Idle", "USB001", 0));
  std::vector<PortRecord> table = discovery.build_port_table();
  ASSERT_EQ(table.size(), 1u);
  // The printing printer is chosen even though an idle one follows it.
  EXPECT_EQ(table[0].printer_name, "Printing");
  EXPECT_FALSE(discovery.check_port(table[0]));
  // The printing status then adds kPaused and kOffline during the check, which fails.
  EXPECT_EQ(table[0].port_flags, port_flag::kAvailable | port_flag::kPaused | port_flag::kOffline);
  EXPECT_EQ(port_flag_names(table[0].port_flags), "PAUSED OFFLINE ");
}

TEST_F(PortCheck, SpoolerChecksFollowAPortInUse) {
  PortRecord record = install("USB001", "Printer", platform::printer_status::kPaused);
  fake.acquire_results = {0};
  EXPECT_FALSE(discovery.check_port(record));
  // Unlike a failed open, a failed acquire still lets the spooler checks add kPaused and kOffline.
  EXPECT_EQ(record.port_flags, port_flag::kInUse | port_flag::kPaused | port_flag::kOffline);
}

TEST_F(PortCheck, PrinterUnknownToTheSpoolerSkipsItsChecks) {
  ASSERT_TRUE(spooler.add_port("USB001", kNoDevice));
  PortRecord record;
  record.port_name = "USB001";
  record.printer_name = "Not Installed";
  // A printer the spooler does not know adds no spooler flags, so the port stays available.
  EXPECT_TRUE(discovery.check_port(record));
  EXPECT_EQ(record.port_flags, port_flag::kAvailable);
}

TEST_F(PortCheck, EveryCheckStartsFromClearFlags) {
  PortRecord record = install("USB001", "Printer");
  fake.id_reads = {{0, ""}, {0, ""}, {0, ""}};
  EXPECT_FALSE(discovery.check_port(record));
  EXPECT_EQ(record.port_flags, port_flag::kNotResponse);
  // Flags are rebuilt on each check, so the second check, using the default reads, drops
  // kNotResponse.
  EXPECT_TRUE(discovery.check_port(record));
  EXPECT_EQ(record.port_flags, port_flag::kAvailable);
}

}  // namespace
}  // namespace orvek
