// The installed scheduler and service host run for real on a machine of their own: kalvi
// starting rule commands on the machine's clock, re-reading its rules, ending on "/E"; sundrel
// under the machine's service manager keeping kalvi running, with its stop, pause, continue and
// control commands; "kalvi /R" restarting the service. Rule and control commands are small shell
// lines that append to a record file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/endpoint.h"
#include "platform/environment.h"
#include "platform/machine_clock.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "support/installation.h"

namespace {

using platform::ServiceState;
using zentari_test::Installation;

// Upper bound for something to happen; only a safety net, never a measured duration.
constexpr std::int64_t kPatienceMs = 30000;
constexpr const char* kService = "KalviSvc";

std::int64_t real_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Unix milliseconds of a local time of the test's time zone.
std::int64_t local_ms(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&parts)) * 1000;
}

class SchedulingTest : public ::testing::Test {
 protected:
  SchedulingTest() : manager_(installation_.machine(), platform::system_clock()) {
    // Waits here run on the machine's clock and its rate, not on the divisor the installation sets.
    platform::set_environment_variable("ZENTARI_TIME_SCALE", "1");
    record_ = platform::fs::join(installation_.folder(), "record.txt");
  }
  ~SchedulingTest() override {
    ServiceStatus status;
    if (manager_.query_status(kService, status) && status.state() != ServiceState::Stopped) {
      manager_.control_service(kService, platform::kServiceControlStop);
      manager_.wait_for_state(kService, ServiceState::Stopped, kPatienceMs);
    }
    for (auto& kalvi : schedulers_) {
      if (kalvi->ended()) continue;
      run_kalvi("/E");
      if (!kalvi->wait_for_end(kPatienceMs)) platform::terminate_process(kalvi->pid(), 5000, platform::system_clock());
    }
    // What the service's programs wrote (their standard error goes to the service's log) holds no
    // fault a sanitizer found.
    const std::string log = zentari_test::read_text_file(
        platform::fs::join(installation_.machine().directory(), "services/kalvisvc.log"));
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  }
  using ServiceStatus = platform::ServiceStatus;

  // A command line that appends `word` to the record file.
  std::string record_command(const std::string& word) const {
    return "sh -c \"echo " + word + " >> '" + record_ + "'\"";
  }
  std::vector<std::string> record() const {
    return zentari_test::lines_of(zentari_test::read_text_file(record_));
  }
  std::size_t count(const std::string& word) const {
    std::size_t n = 0;
    for (const std::string& line : record()) n += line == word;
    return n;
  }
  bool wait_for(const std::string& word, std::size_t times = 1) const {
    const std::int64_t until = real_ms() + kPatienceMs;
    while (count(word) < times) {
      if (real_ms() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  void set_machine_clock(std::int64_t start_ms, std::int64_t rate) {
    platform::MachineClockSetting setting;
    setting.start_unix_ms = start_ms;
    using namespace std::chrono;
    setting.set_at_unix_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    setting.rate = rate;
    ASSERT_TRUE(platform::write_machine_clock(installation_.machine(), setting));
  }

  void write_rules(const std::string& rules, const std::string& pc_start = "") {
    std::string text = "[VERSION]\r\nVer=1\r\n";
    if (!pc_start.empty()) text += "[PC_START]\r\nstart=" + pc_start + "\r\n";
    text += "[RULES]\r\n" + rules;
    installation_.write_file("kalvi.ini", text);
  }

  // Starts the installed scheduler with `argument` and keeps it to be ended with the test.
  platform::ChildProcess& start_kalvi(const std::string& argument = "") {
    platform::StartOptions options;
    options.starter_directory = installation_.folder();
    options.working_directory = installation_.folder();
    auto child = platform::ChildProcess::start("kalvi.exe " + argument, options);
    if (!child) throw std::runtime_error(child.status().message());
    schedulers_.push_back(std::move(*child));
    return *schedulers_.back();
  }

  // What "kalvi <argument>" did; a kalvi that could not be started is a failure of the test.
  platform::ProcessOutcome run_kalvi(const std::string& argument) {
    platform::StartOptions options;
    options.starter_directory = installation_.folder();
    options.working_directory = installation_.folder();
    options.wait = platform::WaitMode::UntilExit;
    options.timeout_ms = kPatienceMs * platform::time_scale();  // real time: this process divides its waits by the scale
    auto started = platform::start_process("kalvi.exe " + argument, options, platform::system_clock());
    if (!started) {
      ADD_FAILURE() << "kalvi.exe " << argument << ": " << started.status().message();
      return {};
    }
    return *started;
  }

  void create_service(const std::string& settings = "") {
    if (!settings.empty()) {
      platform::fs::write_file_atomic(installation_.machine().profile_path("sundrel.ini"), settings);
    }
    platform::ServiceConfig config;
    config.command_line = "\"" + installation_.path("sundrel") + "\"";
    config.start_type = platform::ServiceStartType::Automatic;
    ASSERT_TRUE(manager_.create_service(kService, config));
  }
  ServiceStatus running() {
    ServiceStatus status;
    EXPECT_TRUE(manager_.wait_for_state(kService, ServiceState::Running, kPatienceMs, &status));
    return status;
  }

  Installation installation_;
  platform::ServiceManager manager_;
  std::string record_;
  std::vector<std::unique_ptr<platform::ChildProcess>> schedulers_;
};

TEST_F(SchedulingTest, ARuleDueOnTheMachineClockStartsItsCommandOnce) {
  // Two machine minutes before 09:00, a machine minute per real second: the scheduler has two
  // real seconds to start before its first rule is due.
  set_machine_clock(local_ms(2026, 3, 2, 8, 58, 0), 60);
  write_rules("D*/*/*_9:00\t= " + record_command("nine") + "\r\nD*/*/*_9:02\t= " + record_command("two-past") + "\r\n");
  platform::ChildProcess& kalvi = start_kalvi();
  EXPECT_TRUE(wait_for("nine"));
  EXPECT_TRUE(wait_for("two-past"));
  EXPECT_EQ(count("nine"), 1u);
  EXPECT_EQ(run_kalvi("/E").exit_code, 0);
  EXPECT_TRUE(kalvi.wait_for_end(kPatienceMs));
  EXPECT_EQ(kalvi.exit_code(), 0);
  EXPECT_EQ(record(), (std::vector<std::string>{"nine", "two-past"}));
}

TEST_F(SchedulingTest, TheReloadIntervalPicksUpARewrittenRulesFile) {
  set_machine_clock(local_ms(2026, 3, 2, 8, 0, 0), 60);
  const auto registry_owner = platform::registry_or_unavailable(installation_.machine().open_registry());
  platform::Registry& registry = *registry_owner;
  registry.set_dword(platform::RootKey::LocalMachine, "Software\\velmora\\kalvi", "Reload", 60000);
  write_rules("D*/*/*_23:00\t= " + record_command("late") + "\r\n", record_command("started"));
  start_kalvi();
  ASSERT_TRUE(wait_for("started"));
  // The scheduler sleeps for at most a machine minute, then reads the new rule.
  write_rules("D*/*/*_*:03\t= " + record_command("rewritten") + "\r\n");
  EXPECT_TRUE(wait_for("rewritten"));
  EXPECT_EQ(count("late"), 0u);
}

TEST_F(SchedulingTest, WithoutAValidRulesFileTheSchedulerEndsAtOnce) {
  installation_.write_file("kalvi.ini", "[RULES]\r\nD*/*/*_*:00=x\r\n");  // no [VERSION]
  for (const char* argument : {"", "missing.ini", "/S"}) {
    platform::ProcessOutcome run = run_kalvi(argument);
    EXPECT_TRUE(run.finished) << argument;
    EXPECT_EQ(run.exit_code, 0) << argument;
  }
  // A full path to a file that has [VERSION] is used as it stands (quoted, as a path with blanks
  // would be).
  const std::string other = platform::fs::join(installation_.folder(), "other.ini");
  platform::fs::write_file_atomic(other, "[VERSION]\r\nVer=1\r\n[PC_START]\r\nstart=" + record_command("other") + "\r\n");
  platform::ChildProcess& kalvi = start_kalvi("\"" + other + "\"");
  EXPECT_TRUE(wait_for("other"));
  EXPECT_EQ(run_kalvi("-e").exit_code, 0);
  EXPECT_TRUE(kalvi.wait_for_end(kPatienceMs));
}

TEST_F(SchedulingTest, ServiceHostKeepsTheSchedulerRunningAndStopsIt) {
  write_rules("", record_command("kalvi"));
  create_service();  // no sundrel.ini: the scheduler beside the host is run and stopped
  ASSERT_TRUE(manager_.start_service(kService));
  ServiceStatus status = running();
  EXPECT_EQ(status.controls_accepted, platform::kServiceAcceptStop | platform::kServiceAcceptPauseContinue |
                                          platform::kServiceAcceptShutdown);
  ASSERT_TRUE(wait_for("kalvi"));
  // The scheduler ends: the host starts it again.
  EXPECT_EQ(run_kalvi("/E").exit_code, 0);
  EXPECT_TRUE(wait_for("kalvi", 2));

  ASSERT_TRUE(manager_.control_service(kService, platform::kServiceControlStop));
  ASSERT_TRUE(manager_.wait_for_state(kService, ServiceState::Stopped, kPatienceMs, &status));
  EXPECT_EQ(status.win32_exit_code, 0u);
  // "kalvi /E" from the stop, or the end of the service's process tree: no scheduler is left.
  EXPECT_FALSE(platform::call_endpoint(installation_.machine(), "KalviClass", "reload", 1000));
}

TEST_F(SchedulingTest, SixQuickEndsStopTheRestartsWhileTheServiceRuns) {
  create_service("[EXECUTE_THREAD]\r\nEXENAME=" + record_command("quick") + "\r\nTERMINATE=" + record_command("terminate") +
                 "\r\n[EXECUTE_CTRL]\r\nCTRLCODE130=" + record_command("code130") + "\r\n");
  ASSERT_TRUE(manager_.start_service(kService));
  running();
  ASSERT_TRUE(wait_for("quick", 6));
  // The control command proves the host has passed its keeper's last restart long ago.
  ASSERT_TRUE(manager_.control_service(kService, 130));
  ASSERT_TRUE(wait_for("code130"));
  EXPECT_EQ(count("quick"), 6u);
  ServiceStatus status;
  ASSERT_TRUE(manager_.query_status(kService, status));
  EXPECT_EQ(status.state(), ServiceState::Running);

  // Pause and continue do not apply once the keeper has ended: the state stays as it is.
  ASSERT_TRUE(manager_.control_service(kService, platform::kServiceControlPause, &status));
  EXPECT_EQ(status.state(), ServiceState::Running);

  ASSERT_TRUE(manager_.control_service(kService, platform::kServiceControlStop));
  ASSERT_TRUE(manager_.wait_for_state(kService, ServiceState::Stopped, kPatienceMs));
  EXPECT_TRUE(wait_for("terminate"));
}

TEST_F(SchedulingTest, PauseHoldsTheKeeperAndContinueReleasesIt) {
  write_rules("", record_command("kalvi"));
  create_service("[EXECUTE_CTRL]\r\nCTRLCODE200=" + record_command("code200") + "\r\n");
  ASSERT_TRUE(manager_.start_service(kService));
  running();
  ASSERT_TRUE(wait_for("kalvi"));
  ServiceStatus status;
  ASSERT_TRUE(manager_.control_service(kService, platform::kServiceControlPause, &status));
  EXPECT_EQ(status.state(), ServiceState::Paused);
  // While paused, a scheduler that ends is not started again...
  EXPECT_EQ(run_kalvi("/E").exit_code, 0);
  ASSERT_TRUE(manager_.control_service(kService, 200, &status));  // its own code: the state stays
  EXPECT_EQ(status.state(), ServiceState::Paused);
  ASSERT_TRUE(wait_for("code200"));
  EXPECT_EQ(count("kalvi"), 1u);
  // ...until the service continues.
  ASSERT_TRUE(manager_.control_service(kService, platform::kServiceControlContinue, &status));
  EXPECT_EQ(status.state(), ServiceState::Running);
  EXPECT_TRUE(wait_for("kalvi", 2));
}

TEST_F(SchedulingTest, RestartOptionRestartsTheServiceSoNewRulesAreUsed) {
  write_rules("", record_command("first"));
  create_service();
  ASSERT_TRUE(manager_.start_service(kService));
  running();
  ASSERT_TRUE(wait_for("first"));
  write_rules("", record_command("second"));
  platform::ProcessOutcome restart = run_kalvi("/R");
  EXPECT_TRUE(restart.finished);
  EXPECT_EQ(restart.exit_code, 0);
  EXPECT_TRUE(wait_for("second"));
  running();
}

TEST_F(SchedulingTest, StartedByHandTheServiceHostSaysSoAndEnds) {
  platform::StartOptions options;
  options.wait = platform::WaitMode::UntilExit;
  options.timeout_ms = kPatienceMs * platform::time_scale();  // real time: this process divides its waits by the scale
  const std::string out = platform::fs::join(installation_.folder(), "out.txt");
  const auto run = platform::start_process(
      "sh -c \"'" + installation_.path("sundrel") + "' > '" + out + "'\"", options, platform::system_clock());
  ASSERT_TRUE(run) << run.status().message();
  ASSERT_TRUE(run->finished);
  EXPECT_EQ(run->exit_code, 1063 % 256);
  EXPECT_EQ(zentari_test::read_text_file(out), "In StartServiceCtrlDispatcher\nError number: 1063\n");
}

}  // namespace
