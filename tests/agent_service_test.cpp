// The installed agent service RavlinSvc under the machine's service manager and in its console
// mode, driven by zentari-console as a management server would.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/process.h"
#include "platform/services.h"
#include "support/agent_programs.h"

namespace {

using zentari_test::agent_string;
using zentari_test::Installation;
using zentari_test::quoted;
using zentari_test::run_captured;

// Service name used for every query, stop and delete in these tests.
constexpr const char* kService = "ZNTA_Agent";

class AgentServiceTest : public ::testing::Test {
 protected:
  // The fresh ports are written to the registry before any test starts the agent, so each agent
  // instance listens on ports that no other test uses.
  AgentServiceTest() {
    command_port_ = zentari_test::free_udp_port();
    discovery_port_ = zentari_test::free_udp_port();
    const auto registry_owner = platform::registry_or_unavailable(installation_.machine().open_registry());
    platform::Registry& registry = *registry_owner;
    registry.set_dword(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Port Number", command_port_);
    registry.set_dword(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Discovery Port Number",
                       discovery_port_);
  }
  // Runs even when a test fails partway, so no running or registered service outlives the test;
  // the stop is given up to 30000 ms.
  ~AgentServiceTest() override {
    // Whatever a test left running ends with it.
    platform::ServiceManager manager(installation_.machine(), platform::system_clock());
    if (manager.open_service(kService)) {
      manager.control_service(kService, platform::kServiceControlStop);
      manager.wait_for_state(kService, platform::ServiceState::Stopped, 30000);
      manager.delete_service(kService);
    }
  }

  std::string agent() const { return quoted(installation_.path("RavlinSvc")); }
  // Every console call gets --timeout 5000 appended after the test's own arguments.
  zentari_test::Captured console(const std::string& arguments) {
    return run_captured(quoted(platform::fs::join(zentari_test::kInstalledDirectory, "zentari-console")) + " " +
                        arguments + " --timeout 5000");
  }
  std::string port() const { return " --port " + std::to_string(command_port_); }
  // A freshly started agent binds its port a moment after it starts; a datagram sent before is
  // lost, so the connect test is repeated (a bounded number of times) until one is answered.
  zentari_test::Captured connect_once_up() {
    // After 50 failed attempts the last failed result is returned, so the caller can report its
    // output.
    zentari_test::Captured result;
    for (int attempt = 0; attempt < 50; ++attempt) {
      result = run_captured(quoted(platform::fs::join(zentari_test::kInstalledDirectory, "zentari-console")) +
                            " connect 127.0.0.1" + port() + " --timeout 200");
      if (result.exit_code == 0) break;
    }
    return result;
  }
  // Each call opens its own manager and returns the state reported at that moment, without
  // waiting.
  platform::ServiceState state() {
    platform::ServiceManager manager(installation_.machine(), platform::system_clock());
    platform::ServiceStatus status;
    manager.query_status(kService, status);
    return status.state();
  }
  bool wait_until_running() {
    platform::ServiceManager manager(installation_.machine(), platform::system_clock());
    return static_cast<bool>(manager.wait_for_state(kService, platform::ServiceState::Running, 30000));
  }

  Installation installation_;
  std::uint16_t command_port_ = 0;
  std::uint16_t discovery_port_ = 0;
};

TEST_F(AgentServiceTest, InstallStartsTheServiceAndRemoveStopsAndDeletesIt) {
  // Options are accepted in any letter case, as -INSTALL here and -Resume later show; -sl followed
  // by Hall sets the Location value.
  const auto installed = run_captured(agent() + " -INSTALL -slHall");
  EXPECT_EQ(installed.exit_code, 0);
  EXPECT_EQ(installed.output, "Velmora Zentari Agent installed.\n");
  ASSERT_TRUE(wait_until_running());
  EXPECT_EQ(agent_string(installation_.machine(), "Location"), "Hall");
  // Install writes Order as "Run"; removing the service sets it to "Down", as checked below.
  EXPECT_EQ(agent_string(installation_.machine(), "Order"), "Run");
  EXPECT_EQ(agent_string(installation_.machine(), "Version"), "3.2");

  const auto connected = console("connect 127.0.0.1" + port());
  EXPECT_EQ(connected.exit_code, 0) << connected.output;

  // Already running: resume prints nothing.
  const auto resumed = run_captured(agent() + " /resume");
  EXPECT_EQ(resumed.exit_code, 0);
  EXPECT_EQ(resumed.output, "");

  const auto removed = run_captured(agent() + " -remove");
  EXPECT_EQ(removed.exit_code, 0);
  // rfind with start position 0 works as a starts-with check: the output must begin with the
  // stopping message.
  EXPECT_EQ(removed.output.rfind("Stopping Velmora Zentari Agent.", 0), 0u) << removed.output;
  EXPECT_NE(removed.output.find("\nVelmora Zentari Agent stopped.\nVelmora Zentari Agent removed.\n"), std::string::npos)
      << removed.output;
  EXPECT_EQ(agent_string(installation_.machine(), "Order"), "Down");
  // A service whose program is still ending is deleted as soon as it has gone.
  platform::ServiceManager manager(installation_.machine(), platform::system_clock());
  // The service entry can outlive the remove call while the program is still ending, so the test
  // polls up to 1000 times at 10 ms scaled.
  for (int waited = 0; waited < 1000 && manager.open_service(kService); ++waited) {
    platform::system_clock().sleep_ms(10 * platform::time_scale());
  }
  EXPECT_FALSE(manager.open_service(kService));

  // Removing an already removed service still exits with 0; only the output, which begins with the
  // OpenService error, reports the failure.
  const auto again = run_captured(agent() + " -remove");
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.output.rfind("OpenService failed - ", 0), 0u) << again.output;
}

TEST_F(AgentServiceTest, PauseStopsAndResumeStartsAgain) {
  ASSERT_EQ(run_captured(agent() + " -install").exit_code, 0);
  ASSERT_TRUE(wait_until_running());
  // Pause is reported and observed as a full stop, so a connect with a 300 ms timeout gets no
  // answer.
  const auto paused = run_captured(agent() + " -pause");
  EXPECT_NE(paused.output.find("Velmora Zentari Agent stopped.\n"), std::string::npos) << paused.output;
  EXPECT_EQ(state(), platform::ServiceState::Stopped);
  EXPECT_NE(console("connect 127.0.0.1" + port() + " --timeout 300").exit_code, 0);
  // Resume prints nothing and brings the service back to Running, after which the port answers
  // again.
  EXPECT_EQ(run_captured(agent() + " -Resume").output, "");
  ASSERT_TRUE(wait_until_running());
  EXPECT_EQ(console("connect 127.0.0.1" + port()).exit_code, 0);
}

TEST_F(AgentServiceTest, WithoutArgumentsItPrintsTheUsageAndLogsThatNoServiceManagerCalled) {
  // Without arguments the program prints its usage, tries to reach the service manager, fails and
  // records exactly one error event.
  const auto usage = run_captured(agent());
  EXPECT_EQ(usage.exit_code, 0);
  EXPECT_EQ(usage.output,
            "ZNTAAGENT -install          to install the service\n"
            "ZNTAAGENT -remove           to remove the service\n"
            "ZNTAAGENT -debug <params>   to run as a console app for debugging\n"
            "\nStartServiceCtrlDispatcher being called.\n"
            "This may take several seconds.  Please wait.\n");
  const auto events = platform::read_events(installation_.machine());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("ERROR ZNTA_Agent 0 0 ZNTA_Agent error: "), std::string::npos) << events[0];
  EXPECT_NE(events[0].find(" | StartServiceCtrlDispatcher failed."), std::string::npos) << events[0];
}

TEST_F(AgentServiceTest, ResetOptionThenServiceModeRestoresTheDefaults) {
  const auto registry_owner = platform::registry_or_unavailable(installation_.machine().open_registry());
  platform::Registry& registry = *registry_owner;
  registry.set_string(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Location", "Hall");
  // -sdx restores the defaults: Location is cleared, Get Log becomes "NG" and Port Number becomes
  // 11562, which replaces the free port the constructor wrote.
  run_captured(agent() + " -sdx");
  EXPECT_EQ(agent_string(installation_.machine(), "Location"), "");
  EXPECT_EQ(agent_string(installation_.machine(), "Get Log"), "NG");
  const auto port = registry.get_value(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Port Number");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->as_dword(), 11562u);
}

// Debug mode runs the agent in the console until an interrupt; with "Get Log" = "OK" its log
// starts with the loop's two lines, with any other value no log is written.
TEST_F(AgentServiceTest, DebugModeRunsUntilInterrupted) {
  // Each pass starts its own agent; "ok" in lower case produces no log, which shows that only the
  // exact value "OK" enables logging.
  for (const char* get_log : {"OK", "ok"}) {
    const auto registry_owner = platform::registry_or_unavailable(installation_.machine().open_registry());
    platform::Registry& registry = *registry_owner;
    registry.set_string(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Get Log", get_log);
    registry.set_string(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Log File", ".\\agent.log");
    // The previous pass's log is deleted first, so an old file can neither satisfy nor spoil this
    // pass's checks.
    platform::fs::remove_file(installation_.path("agent.log"));
    const std::string output = installation_.path("debug.txt");
    platform::StartOptions options;
    // exec makes the returned pid the agent's own; both stdout and stderr go to debug.txt for the
    // exact comparison below.
    const auto started = platform::start_process(
        "sh -c \"exec " + agent() + " -debug extra > " + quoted(output) + " 2>&1\"", options, platform::system_clock());
    ASSERT_TRUE(started) << started.status().message();
    const auto connected = connect_once_up();
    EXPECT_EQ(connected.exit_code, 0) << connected.output;
    EXPECT_EQ(agent_string(installation_.machine(), "Order"), "Run");
    // After the interrupt the output must end with the stopping line and Order must read "Down",
    // which shows that the agent handled the interrupt instead of being killed outright.
    EXPECT_TRUE(platform::terminate_process(started->pid, 10000, platform::system_clock()).ok());
    EXPECT_EQ(zentari_test::read_text_file(output), "Debugging Velmora Zentari Agent.\nStopping Velmora Zentari Agent.\n");
    EXPECT_EQ(agent_string(installation_.machine(), "Order"), "Down");
    // Each line is compared after its first 24 characters; at least three lines are required, the
    // two start lines first and the stop line last.
    const auto log = zentari_test::lines_of(zentari_test::read_text_file(installation_.path("agent.log")));
    if (std::string(get_log) == "OK") {
      ASSERT_GE(log.size(), 3u);
      EXPECT_EQ(log[0].substr(24), " Ravlin Start.");
      EXPECT_EQ(log[1].substr(24), " RavlinDS Start.");
      EXPECT_EQ(log.back().substr(24), " Ravlin Service Stop.");
    } else {
      EXPECT_FALSE(platform::fs::exists(installation_.path("agent.log")));
    }
  }
}

}  // namespace
