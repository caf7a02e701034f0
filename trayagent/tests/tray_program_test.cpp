// The tray agent as a program: it refuses to run beside the agent service, and without an icon
// (-h) only "Order" = "Down" ends it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "agent_harness.h"
#include "platform/environment.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/services.h"

namespace ravlin::tray {
namespace {

using agent_test::WaitFor;

class TrayProgram : public testing::Test {
 protected:
  TrayProgram() : machine_(*platform::Machine::open(platform::fs::join(dir_.path(), "machine"))) {
    platform::initialise_machine(machine_);
    platform::set_environment_variable("ZENTARI_MACHINE", machine_.directory());
    platform::set_environment_variable("ZENTARI_TIME_SCALE", "100");  // "Order" is read every 100 ms
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      platform::set_environment_variable(name, std::nullopt);
    }
    settings_.WriteNumber("Port Number", 0);  // free ports for whichever agent runs
    settings_.WriteNumber("Discovery Port Number", 0);
  }
  ~TrayProgram() override {
    platform::ServiceManager manager(machine_, platform::system_clock());
    if (manager.control_service("ZNTA_Agent", platform::kServiceControlStop)) {
      manager.wait_for_state("ZNTA_Agent", platform::ServiceState::Stopped, platform::kServiceRequestTimeoutMs);
    }
    platform::set_environment_variable("ZENTARI_MACHINE", std::nullopt);
  }
  std::string Order() {
    std::string value;
    settings_.ReadString("Order", 256, value);
    return value;
  }
  // What the program did; a program that could not be started is a failure of the test.
  platform::ProcessOutcome Run(const std::string& command_line, platform::WaitMode wait) {
    platform::StartOptions options;
    options.wait = wait;
    options.timeout_ms = 60000 * platform::time_scale();  // real time: this process divides its waits by the scale
    auto started = platform::start_process(command_line, options, platform::system_clock());
    if (!started) {
      ADD_FAILURE() << command_line << ": " << started.status().message();
      return {};
    }
    return *started;
  }

  platform::fs::TempDirectory dir_{"tray-program"};
  platform::Machine machine_;
  std::unique_ptr<platform::Registry> registry_ = platform::registry_or_unavailable(machine_.open_registry());
  SettingsRegistry settings_{*registry_};
  const std::string ravlin_ = "\"" + std::string(ZENTARI_INSTALL_DIR) + "/Ravlin\"";
};

TEST_F(TrayProgram, RefusedWhileTheAgentServiceRuns) {
  const std::string agent = "\"" + std::string(ZENTARI_INSTALL_DIR) + "/RavlinSvc\"";
  ASSERT_TRUE(Run(agent + " -install", platform::WaitMode::UntilExit).finished);
  platform::ServiceManager manager(machine_, platform::system_clock());
  ASSERT_TRUE(manager.wait_for_state("ZNTA_Agent", platform::ServiceState::Running, platform::kServiceRequestTimeoutMs));
  ASSERT_TRUE(WaitFor([&] { return platform::NamedMutex::exists(machine_, "RavlinMutex"); }));
  const std::string order = Order();

  const platform::ProcessOutcome tray = Run(ravlin_ + " -h -lHall", platform::WaitMode::UntilExit);
  ASSERT_TRUE(tray.finished);
  EXPECT_EQ(tray.exit_code, 0);
  EXPECT_EQ(Order(), order);  // untouched: the tray agent ended before it wrote "Run"
  std::string location;
  EXPECT_FALSE(settings_.ReadString("Location", 256, location) && location == "Hall");
  ASSERT_TRUE(Run(agent + " -remove", platform::WaitMode::UntilExit).finished);
}

TEST_F(TrayProgram, WithoutAnIconOnlyOrderDownEndsIt) {
  const platform::ProcessOutcome tray = Run(ravlin_ + " -h -l\"Lab 2\"", platform::WaitMode::None);
  ASSERT_GT(tray.pid, 0);
  ASSERT_TRUE(WaitFor([&] { return platform::NamedMutex::exists(machine_, "RavlinMutex") && Order() == "Run"; }));
  std::string location;
  settings_.ReadString("Location", 256, location);
  EXPECT_EQ(location, "Lab 2");
  // A second tray agent is refused at once.
  const platform::ProcessOutcome second = Run(ravlin_ + " -h", platform::WaitMode::UntilExit);
  EXPECT_TRUE(second.finished);

  settings_.WriteString("Order", "Down");
  EXPECT_TRUE(WaitFor([&] { return !platform::NamedMutex::exists(machine_, "RavlinMutex"); },
                      std::chrono::seconds(30)));
  EXPECT_EQ(Order(), "Down");
  if (platform::NamedMutex::exists(machine_, "RavlinMutex")) {
    platform::terminate_process(tray.pid, 1000, platform::system_clock());
  }
}

}  // namespace
}  // namespace ravlin::tray
