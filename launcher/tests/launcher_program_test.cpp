// The installed launcher started for real on a private machine, with a stand-in status monitor:
// the exit code, the starts one after the other, and a monitor that never ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "status_monitor_location.h"

namespace launcher {
namespace {

class LauncherProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const platform::Status status = platform::initialise_machine(machine_);
    ASSERT_TRUE(status.ok()) << status.message();
    // Each test has a status monitor of its own, since tests may run side by side.
    ASSERT_TRUE(platform::fs::make_directories(monitor_folder_));
    auto program = platform::fs::read_file(platform::fs::join(ZENTARI_STATUS_MONITOR_DIR, "vmstswnd"));
    ASSERT_TRUE(program);
    const std::string copy = monitor_file("vmstswnd");
    ASSERT_TRUE(platform::fs::write_file_atomic(copy, *program));
    const platform::Status executable = platform::fs::make_executable(copy);
    ASSERT_TRUE(executable.ok()) << executable.message();
    const auto registry_owner = platform::registry_or_unavailable(machine_.open_registry());
    platform::Registry& registry = *registry_owner;
    registry.set_string(platform::RootKey::LocalMachine, kStatusMonitorKey, "Path", monitor_folder_);
    auto spooler = machine_.open_spooler();
    ASSERT_TRUE(spooler) << spooler.status().message();
    for (auto [printer, port] : {std::pair{"Office Laser", "USB001"}, {"Network", "IP_10.0.0.9"}, {"Back Office", "LPT1:"}}) {
      (*spooler)->add_port(port, "socket://127.0.0.1:9");
      (*spooler)->add_printer(printer, port);
    }
  }
  void TearDown() override {
    // Lets a status monitor that was told to hang end with the test.
    platform::fs::remove_file(monitor_file("hang"));
  }
  std::string monitor_file(const char* name) const { return platform::fs::join(monitor_folder_, name); }

  int run_launcher() {
    platform::set_environment_variable("ZENTARI_MACHINE", machine_.directory());
    // One minute of program time becomes 60 ms.
    platform::set_environment_variable("ZENTARI_TIME_SCALE", "1000");
    platform::StartOptions options;
    options.wait = platform::WaitMode::UntilExit;
    options.timeout_ms = 60000 * platform::time_scale();  // real time: this process divides its waits by the scale
    const auto result = platform::start_process("\"" + platform::fs::join(ZENTARI_INSTALL_DIR, "pelkor") + "\"", options,
                                                platform::system_clock());
    if (!result) {
      ADD_FAILURE() << result.status().message();
      return -1;
    }
    EXPECT_TRUE(result->finished);
    return result->exit_code;
  }
  std::string starts() {
    auto text = platform::fs::read_file(monitor_file("starts.txt"));
    return text ? *text : std::string();
  }

  platform::fs::TempDirectory directory_{"pelkor-program-test"};
  platform::Machine machine_{platform::fs::join(directory_.path(), "machine")};
  std::string monitor_folder_ = platform::fs::join(directory_.path(), "Status Monitor");
};

TEST_F(LauncherProgramTest, StartsTheMonitorForEachDirectPrinterAndEndsWithOne) {
  EXPECT_EQ(run_launcher(), 1);
  EXPECT_EQ(starts(), "-Office Laser on USB001\n-Back Office on LPT1:\n");
}

TEST_F(LauncherProgramTest, AMonitorThatNeverEndsHoldsTheNextOneOnlyForAMinute) {
  platform::fs::write_file_atomic(monitor_file("hang"), "");
  EXPECT_EQ(run_launcher(), 1);
  EXPECT_EQ(starts(), "-Office Laser on USB001\n-Back Office on LPT1:\n");
}

TEST_F(LauncherProgramTest, WithoutARegisteredMonitorItSaysSoAndStillEndsWithOne) {
  const auto registry_owner = platform::registry_or_unavailable(machine_.open_registry());
  platform::Registry& registry = *registry_owner;
  registry.delete_key(platform::RootKey::LocalMachine, kStatusMonitorKey);
  EXPECT_EQ(run_launcher(), 1);
  EXPECT_EQ(starts(), "");
}

}  // namespace
}  // namespace launcher
