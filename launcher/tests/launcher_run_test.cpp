// The launcher's run on a private machine: which printers get a status monitor, with which command
// line and in which order, and where the program is looked up. A recording starter stands in for
// the started processes here; launcher_program_test.cpp starts real ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher_run.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/machine_context.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "status_monitor_location.h"

namespace launcher {
namespace {

// Records each command line instead of starting a process, and answers every start with
// starts_succeed, so a test can check both what run_launcher tries and what it counts as started.
class RecordingStarter : public ProgramStarter {
 public:
  bool start_and_wait(const std::string& command_line) override {
    lines.push_back(command_line);
    return starts_succeed;
  }
  std::vector<std::string> lines;
  bool starts_succeed = true;
};

class LauncherRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const platform::Status status = platform::initialise_machine(machine_);
    ASSERT_TRUE(status.ok()) << status.message();
  }
  void add_printer(const std::string& printer, const std::string& port) {
    spooler_->add_port(port, "socket://127.0.0.1:9");
    spooler_->add_printer(printer, port);
  }
  void register_folder(const char* key, const std::string& folder) {
    registry_->set_string(platform::RootKey::LocalMachine, key, "Path", folder);
  }
  // Runs the launcher against this test's registry, machine and recording starter; the generation
  // defaults to Current, so only parallel ports and "USB" plus three digits are accepted unless a
  // test passes Old.
  LauncherOutcome run(SystemGeneration generation = SystemGeneration::Current) {
    return run_launcher({*registry_, machine_, generation, starter_});
  }

  platform::fs::TempDirectory directory_{"pelkor-test"};
  // The registry and spooler below are opened from this machine during member construction, in
  // declaration order, before SetUp initialises it.
  platform::Machine machine_{directory_.path()};
  std::unique_ptr<platform::Registry> registry_ = platform::registry_or_unavailable(machine_.open_registry());
  std::unique_ptr<platform::Spooler> spooler_ = *machine_.open_spooler();
  RecordingStarter starter_;
};

TEST_F(LauncherRunTest, StartsTheMonitorForEachDirectPrinterInSpoolerOrder) {
  register_folder(kStatusMonitorKey, "C:\\Vm\\Status");
  add_printer("Office Laser", "USB001");
  add_printer("Back Office", "LPT1:");
  add_printer("Network", "IP_10.0.0.9");
  // Of these four, only USB001 and LPT1: pass is_direct_port for Current; the IP port and LPT3:
  // are neither accepted nor started, hence a count of 2.
  add_printer("Third Port", "LPT3:");
  const LauncherOutcome outcome = run();
  // The expected lines follow the order in which the printers were added and join the folder with
  // \vmstswnd.exe; there are no quotes, since the folder has no blank.
  EXPECT_EQ(starter_.lines, (std::vector<std::string>{"C:\\Vm\\Status\\vmstswnd.exe -Office Laser on USB001",
                                                      "C:\\Vm\\Status\\vmstswnd.exe -Back Office on LPT1:"}));
  EXPECT_EQ(outcome.started, starter_.lines);
  EXPECT_EQ(outcome.accepted_printers, 2u);
}

TEST_F(LauncherRunTest, OldGenerationTakesTheDriversUsbPortsInstead) {
  register_folder(kStatusMonitorKey, "C:\\Vm");
  add_printer("A", "USB001");
  // Under Old, USB001 fails the VMUSB test and only VMUSB_001 passes, the reverse of the Current
  // rules.
  add_printer("B", "VMUSB_001");
  run(SystemGeneration::Old);
  EXPECT_EQ(starter_.lines, (std::vector<std::string>{"C:\\Vm\\vmstswnd.exe -B on VMUSB_001"}));
}

TEST_F(LauncherRunTest, TheWindowProgramsKeyIsUsedOnlyWhenTheMonitorsKeyIsMissing) {
  add_printer("A", "USB001");
  register_folder(kStatusWindowKey, "C:\\Window");
  // Only the window program's key exists, so status_monitor_program falls back to it.
  run();
  ASSERT_EQ(starter_.lines.size(), 1u);
  EXPECT_EQ(starter_.lines[0], "C:\\Window\\vmstswnd.exe -A on USB001");

  // The monitor's key decides once it exists, even without its value: nothing is started then.
  starter_.lines.clear();
  // An empty monitor key now exists: the lookup chooses it, finds no Path value and returns empty,
  // so the window key's folder is ignored.
  registry_->create_key(platform::RootKey::LocalMachine, kStatusMonitorKey);
  const LauncherOutcome outcome = run();
  EXPECT_TRUE(starter_.lines.empty());
  EXPECT_FALSE(outcome.program_registered);
  // The port check runs before the program check, so the printer still counts as accepted although
  // nothing starts.
  EXPECT_EQ(outcome.accepted_printers, 1u);
}

TEST_F(LauncherRunTest, AFolderTooLongForItsBufferIsNotRead) {
  add_printer("A", "USB001");
  // The buffer holds the folder and its terminating NUL.
  register_folder(kStatusMonitorKey, std::string(kStatusMonitorFolderBytes, 'x'));
  // 244 characters plus the NUL need 245 bytes, more than kStatusMonitorFolderBytes, so the lookup
  // returns empty and nothing starts.
  run();
  EXPECT_TRUE(starter_.lines.empty());
  // 243 characters plus the NUL fill the 244 bytes exactly and are read; the first run recorded
  // nothing, so one line is expected.
  register_folder(kStatusMonitorKey, std::string(kStatusMonitorFolderBytes - 1, 'x'));
  run();
  EXPECT_EQ(starter_.lines.size(), 1u);
}

TEST_F(LauncherRunTest, AFailedStartIsSkippedAndTheNextPrinterStillGetsItsTurn) {
  register_folder(kStatusMonitorKey, "C:\\Vm");
  add_printer("A", "USB001");
  add_printer("B", "USB002");
  // Each start reports failure; run_launcher still tries every accepted printer, so the starter
  // sees both lines while outcome.started, which holds only successful starts, stays empty.
  starter_.starts_succeed = false;
  const LauncherOutcome outcome = run();
  EXPECT_EQ(starter_.lines.size(), 2u);
  EXPECT_TRUE(outcome.started.empty());
}

TEST_F(LauncherRunTest, NoPrintersStartsNothing) {
  register_folder(kStatusMonitorKey, "C:\\Vm");
  // With no printers listed, the loop never runs and no start is attempted.
  EXPECT_TRUE(run().started.empty());
  EXPECT_TRUE(starter_.lines.empty());
}

// A spooler whose state cannot be read, as a broken system spooler would answer.
class UnreadableSpooler : public platform::Spooler {
 public:
  // Every override returns this one status, so any spooler call made by run_launcher fails with
  // the same message.
  static platform::Status refused() {
    return platform::Status::error(platform::Status::Code::IoError, "spooler: the service does not answer");
  }
  platform::Result<std::vector<platform::PortInfo>> enum_ports() override { return refused(); }
  platform::Result<std::vector<platform::PrinterInfo>> enum_printers() override {
    return refused();
  }
  platform::Result<platform::PortInfo> port(const std::string&) override { return refused(); }
  platform::Result<std::unique_ptr<Printer>> open_printer(const std::string&) override {
    return refused();
  }
  platform::Status add_port(const std::string&, const std::string&) override { return refused(); }
  platform::Status delete_port(const std::string&) override { return refused(); }
  platform::Status add_printer(const std::string&, const std::string&, std::uint32_t) override {
    return refused();
  }
  platform::Status delete_printer(const std::string&) override { return refused(); }
  platform::Status set_printer_value(const std::string&, const std::string&, const std::string&) override {
    return refused();
  }
  platform::Result<std::uint32_t> add_job(const std::string&, std::uint32_t, const std::string&) override {
    return refused();
  }
  platform::Status set_job_status(const std::string&, std::uint32_t, std::uint32_t) override {
    return refused();
  }
  platform::Status delete_job(const std::string&, std::uint32_t) override { return refused(); }
};

// The machine of the test with its spooler replaced: one that cannot be opened, or one that opens
// and then cannot list anything.
class BrokenSpoolerMachine : public platform::MachineContextWrapper {
 public:
  BrokenSpoolerMachine(const platform::MachineContext& target, bool opens)
      : MachineContextWrapper(target), opens_(opens) {}
  platform::Result<std::unique_ptr<platform::Spooler>> open_spooler() const override {
    // With opens false the failure comes from open_spooler itself with an Unavailable status; with
    // true an UnreadableSpooler opens and its enum_printers fails instead.
    if (!opens_) return platform::Status::error(platform::Status::Code::Unavailable, "spooler: not running");
    return std::unique_ptr<platform::Spooler>(std::make_unique<UnreadableSpooler>());
  }

 private:
  bool opens_;
};

// A spooler that fails is reported as such, never taken for one without printers; the registry
// of the machine still serves.
TEST_F(LauncherRunTest, ASpoolerThatFailsIsReportedNotTakenForNoPrinters) {
  register_folder(kStatusMonitorKey, "C:\\Vm");
  add_printer("A", "USB001");
  // Both failure points run against the same registry and starter; each must surface its own
  // message in spooler_failure.
  for (bool opens : {false, true}) {
    SCOPED_TRACE(opens ? "opens, then cannot list" : "cannot be opened");
    BrokenSpoolerMachine broken(machine_, opens);
    const LauncherOutcome outcome = run_launcher({*registry_, broken, SystemGeneration::Current, starter_});
    EXPECT_EQ(outcome.spooler_failure, opens ? "spooler: the service does not answer" : "spooler: not running");
    // The program is looked up before the spooler is opened, so it is found in both cases.
    EXPECT_TRUE(outcome.program_registered);
    EXPECT_TRUE(outcome.started.empty());
  }
  // Neither run reached the printer loop, so the shared starter stayed untouched.
  EXPECT_TRUE(starter_.lines.empty());

  // The same run on the machine itself lists the printer and reports nothing.
  const LauncherOutcome outcome = run();
  EXPECT_TRUE(outcome.spooler_failure.empty());
  EXPECT_EQ(outcome.started.size(), 1u);
}

TEST(StatusMonitorCommandLineTest, QuotesAProgramPathWithABlankOnly) {
  // No blank or tab in the path, so it goes unquoted; the blank in the printer name is never
  // quoted.
  EXPECT_EQ(status_monitor_command_line("/opt/vm/vmstswnd", "Office Laser", "USB001"),
            "/opt/vm/vmstswnd -Office Laser on USB001");
  EXPECT_EQ(status_monitor_command_line("C:\\Program Files\\Vm\\vmstswnd.exe", "P", "LPT1:"),
            "\"C:\\Program Files\\Vm\\vmstswnd.exe\" -P on LPT1:");
}

}  // namespace
}  // namespace launcher
