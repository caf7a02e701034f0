// The service manager of the emulated machine, with real service programs (the test_service
// helper) started, controlled and stopped through it.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "machine_test_support.h"
#include "test_registry.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace {

using platform::ServiceConfig;
using platform::ServiceManager;
using platform::ServiceResult;
using platform::ServiceStartType;
using platform::ServiceState;
using platform::ServiceStatus;
namespace err = platform::service_error;

// Upper bound, in milliseconds, for every wait_for_state call in the fixture and the tests.
constexpr std::int64_t kStateTimeoutMs = 20000;

// Each test gets a fresh scratch machine and a ServiceManager over it. Services built by create()
// run the test_service helper in a chosen mode, and the helper writes what it sees to a record
// file in the scratch folder, which the tests read back.
class ServicesTest : public ::testing::Test {
 protected:
  // Runs once before any fixture is built, so the variable is already set when any test starts a
  // service host.
  static void SetUpTestSuite() {
    // This process keeps the scale it read first; the service hosts it starts shorten their
    // grace times, so a service that never ends is ended within a fraction of a second.
    platform::time_scale();
    platform::set_environment_variable("ZENTARI_TIME_SCALE", "20");
  }

  // Members are built in declaration order, so scratch_ exists before the machine is opened in its
  // folder and before manager_ is built over the machine.
  ServicesTest()
      : machine_(*platform::Machine::open(scratch_.folder() + "/machine")), manager_(machine_, platform::system_clock()) {}

  // Runs before the members are destroyed, so manager_ and the machine still exist while the stops
  // are sent. Names whose status cannot be queried, or that are already Stopped, are left alone.
  // The results of the stop and the wait are ignored so that cleanup goes on through every name.
  ~ServicesTest() override {
    // Every service a test started ends with it.
    for (const std::string& name : manager_.service_names()) {
      ServiceStatus status;
      if (manager_.query_status(name, status) && status.state() != ServiceState::Stopped) {
        manager_.control_service(name, platform::kServiceControlStop);
        manager_.wait_for_state(name, ServiceState::Stopped, kStateTimeoutMs);
      }
    }
  }

  // The file path is passed as the helper's last argument (see create).
  std::string record_path() const { return scratch_.folder() + "/record.txt"; }
  // A missing or unreadable file reads as empty, so polling before the helper's first write is not
  // an error.
  std::string record() const { return platform::fs::read_file(record_path()).value_or(""); }

  // Waits until the record holds `line`.
  bool record_has(const std::string& line) {
    // Polls up to 2000 times at 10 ms, about 20 seconds. Prefixing the text with a newline and
    // wrapping `line` in newlines matches whole lines only. For example, "control 13" does not
    // match a record line "control 130". A last line not yet ended by its newline is not matched.
    for (int i = 0; i < 2000; ++i) {
      if (("\n" + record()).find("\n" + line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The helper path and the record path are each put in double quotes, so paths with blanks stay
  // one argument. The mode is put in unquoted between them. The default start type is Demand, so
  // start_automatic_services leaves such a service alone.
  ServiceResult create(const std::string& name, const std::string& mode,
                       ServiceStartType start = ServiceStartType::Demand) {
    ServiceConfig config;
    config.command_line = "\"" + machine_test::helper_path("test_service") + "\" " + mode + " \"" + record_path() + "\"";
    config.start_type = start;
    config.display_name = name + " for tests";
    return manager_.create_service(name, config);
  }

  // Uses EXPECT rather than ASSERT so it can return a value; on a timeout the test is marked
  // failed and goes on with the status as wait_for_state left it.
  ServiceStatus running(const std::string& name) {
    ServiceStatus status;
    EXPECT_TRUE(manager_.wait_for_state(name, ServiceState::Running, kStateTimeoutMs, &status));
    return status;
  }

  // Declared first, so it is constructed before and destroyed after the machine that lives in its
  // folder.
  machine_test::ScratchMachine scratch_;
  // Built before manager_, which is constructed from it, and destroyed after it.
  platform::Machine machine_;
  ServiceManager manager_;
};

TEST_F(ServicesTest, ConfigurationLivesInTheRegistry) {
  ASSERT_TRUE(create("KalviSvc", "normal", ServiceStartType::Automatic));
  auto registry_opened = machine_test::open_test_registry(machine_);
  ASSERT_TRUE(registry_opened);
  platform::Registry& registry = *registry_opened;
  // The manager's settings for a service sit under this key of the machine's registry, read here
  // through a separate registry object.
  const std::string key = "SYSTEM\\CurrentControlSet\\Services\\KalviSvc";
  // create() sets no service_type, so the expected 0x10 Type is what a configuration without one
  // is stored with; Automatic is stored as Start 2.
  EXPECT_EQ(registry.get_value(platform::RootKey::LocalMachine, key, "Start")->as_dword(), 2u);
  EXPECT_EQ(registry.get_value(platform::RootKey::LocalMachine, key, "Type")->as_dword(), 0x10u);
  EXPECT_NE(registry.get_value(platform::RootKey::LocalMachine, key, "ImagePath")->as_string().find("test_service"),
            std::string::npos);

  ServiceConfig config;
  ASSERT_TRUE(manager_.query_config("kalvisvc", config));  // names compare without regard to case
  EXPECT_EQ(config.start_type, ServiceStartType::Automatic);
  EXPECT_EQ(config.display_name, "KalviSvc for tests");
  // The configuration read back is written whole with only the description changed, so the other
  // fields must survive change_config unchanged.
  config.description = "keeps the scheduler running";
  ASSERT_TRUE(manager_.change_config("KALVISVC", config));
  ASSERT_TRUE(manager_.query_config("KalviSvc", config));
  EXPECT_EQ(config.description, "keeps the scheduler running");
}

TEST_F(ServicesTest, RequestsOnUnknownOrBadNamesFailWithTheirCodes) {
  ASSERT_TRUE(create("Known", "normal"));
  ServiceStatus status;
  ServiceConfig config;
  // A non-empty command line, so the name checks below, not a missing program, are what fail.
  config.command_line = "x";
  // The braced list is evaluated left to right while the array is built. The duplicate create
  // therefore runs after "Known" exists, and the stop is sent to a service that was never started.
  // Each case needs both the expected code and a non-empty message.
  struct Case {
    const char* what;
    ServiceResult result;
    std::uint32_t error;
  } cases[] = {
      {"create twice", create("KNOWN", "normal"), err::kServiceExists},
      {"empty name", manager_.create_service("", config), err::kInvalidName},
      {"name with a separator", manager_.create_service("a\\b", config), err::kInvalidName},
      {"no program", manager_.create_service("Other", ServiceConfig{}), err::kInvalidParameter},
      {"open unknown", manager_.open_service("Unknown"), err::kServiceDoesNotExist},
      {"start unknown", manager_.start_service("Unknown"), err::kServiceDoesNotExist},
      {"query unknown", manager_.query_status("Unknown", status), err::kServiceDoesNotExist},
      {"delete unknown", manager_.delete_service("Unknown"), err::kServiceDoesNotExist},
      {"control a stopped service", manager_.control_service("Known", platform::kServiceControlStop), err::kServiceNotActive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.error, c.error) << c.what << ": " << c.result.message;
    EXPECT_FALSE(c.result.message.empty()) << c.what;
  }
}

// The configuration lives in the registry; when the registry refuses, the manager says so
// instead of reporting a change it did not record.
TEST_F(ServicesTest, RegistryFailuresAreReportedNotHidden) {
  ASSERT_TRUE(create("Known", "normal"));
  // One context refuses writes; the other fails to open with a Busy status whose text holds
  // "locked", which the cases below look for.
  machine_test::ReadOnlyRegistryContext read_only(machine_);
  machine_test::UnopenableRegistryContext unopenable(
      machine_, platform::Status::error(platform::Status::Code::Busy, "registry database: database is locked"));
  // Separate managers use the failing contexts while manager_ keeps the normal registry, so the
  // test can check afterwards what reached the machine.
  ServiceManager on_read_only(machine_, read_only, platform::system_clock());
  ServiceManager on_unopenable(machine_, unopenable, platform::system_clock());
  ServiceConfig config;
  ASSERT_TRUE(manager_.query_config("Known", config));
  config.description = "changed";
  struct Case {
    const char* what;
    ServiceResult result;
    const char* reason;
  } cases[] = {
      {"create on a read-only registry", on_read_only.create_service("New", config), "read-only"},
      {"change on a read-only registry", on_read_only.change_config("Known", config), "read-only"},
      {"delete on a read-only registry", on_read_only.delete_service("Known"), "read-only"},
      {"open without a registry", on_unopenable.open_service("Known"), "locked"},
      {"create without a registry", on_unopenable.create_service("New", config), "locked"},
      {"start without a registry", on_unopenable.start_service("Known"), "locked"},
  };
  for (const Case& c : cases) {
    // Both kinds of registry failure become kAccessDenied; the cause survives only in the message,
    // so it is checked by substring.
    EXPECT_EQ(c.result.error, err::kAccessDenied) << c.what << ": " << c.result.message;
    EXPECT_NE(c.result.message.find(c.reason), std::string::npos) << c.what << ": " << c.result.message;
  }
  // Listing names on a registry that cannot be opened gives an empty list, not a failing result.
  EXPECT_TRUE(on_unopenable.service_names().empty());
  // Nothing of it reached the machine.
  EXPECT_EQ(manager_.open_service("New").error, err::kServiceDoesNotExist);
  // query_config overwrites config, so an empty description shows that the change made through the
  // read-only registry was not stored.
  ASSERT_TRUE(manager_.query_config("Known", config));
  EXPECT_EQ(config.description, "");
}

TEST_F(ServicesTest, StartRunsTheProgramAndStopEndsIt) {
  ASSERT_TRUE(create("Svc", "normal"));
  // The record line that follows holds the service name and then the start arguments.
  ASSERT_TRUE(manager_.start_service("Svc", {"one", "two words"}));
  ServiceStatus status = running("Svc");
  EXPECT_TRUE(platform::process_exists(status.process_id));
  // Exact equality: mode normal accepts stop and pause/continue and no other control.
  EXPECT_EQ(status.controls_accepted, platform::kServiceAcceptStop | platform::kServiceAcceptPauseContinue);
  EXPECT_TRUE(record_has("main Svc one two words")) << record();
  // Starting a running service fails instead of launching a second process.
  EXPECT_EQ(manager_.start_service("Svc").error, err::kServiceAlreadyRunning);

  ServiceStatus after;
  ASSERT_TRUE(manager_.control_service("Svc", platform::kServiceControlStop, &after));
  // The status right after the handler ran: stop-pending, or stopped when the program was quicker.
  EXPECT_TRUE(after.state() == ServiceState::StopPending || after.state() == ServiceState::Stopped)
      << after.current_state;
  ASSERT_TRUE(manager_.wait_for_state("Svc", ServiceState::Stopped, kStateTimeoutMs, &after));
  // Once stopped, the status holds no process id and a zero exit code.
  EXPECT_EQ(after.process_id, 0);
  EXPECT_EQ(after.win32_exit_code, 0u);
  EXPECT_TRUE(record_has("dispatcher 0"));
  // The process can still exist just after Stopped is reported, so the test polls up to 500 times
  // at 10 ms, about 5 seconds, before requiring it gone.
  for (int i = 0; i < 500 && platform::process_exists(status.process_id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(platform::process_exists(status.process_id));

  // A stopped service starts again.
  ASSERT_TRUE(manager_.start_service("Svc"));
  running("Svc");
}

TEST_F(ServicesTest, PauseContinueUserCodesAndInterrogateReachTheHandler) {
  ASSERT_TRUE(create("Svc", "normal"));
  ASSERT_TRUE(manager_.start_service("Svc"));
  running("Svc");
  ServiceStatus status;
  // The status filled in by control_service already shows Paused, so the handler's report is in it
  // when the call returns.
  ASSERT_TRUE(manager_.control_service("Svc", platform::kServiceControlPause, &status));
  EXPECT_EQ(status.state(), ServiceState::Paused);
  ASSERT_TRUE(manager_.control_service("Svc", platform::kServiceControlInterrogate, &status));
  EXPECT_EQ(status.state(), ServiceState::Paused);
  ASSERT_TRUE(manager_.control_service("Svc", platform::kServiceControlContinue, &status));
  EXPECT_EQ(status.state(), ServiceState::Running);
  // Codes 130 and 255 are passed on to the handler, which records them.
  ASSERT_TRUE(manager_.control_service("Svc", 130, &status));
  ASSERT_TRUE(manager_.control_service("Svc", 255, &status));
  EXPECT_TRUE(record_has("control 130"));
  EXPECT_TRUE(record_has("control 255"));
  // Code 6 and code 256 are refused by the manager itself with kInvalidParameter.
  EXPECT_EQ(manager_.control_service("Svc", 6).error, err::kInvalidParameter);
  EXPECT_EQ(manager_.control_service("Svc", 256).error, err::kInvalidParameter);
}

TEST_F(ServicesTest, ControlsTheServiceDoesNotAcceptAreRefused) {
  ASSERT_TRUE(create("Svc", "stop-only"));
  ASSERT_TRUE(manager_.start_service("Svc"));
  running("Svc");
  // Pause and shutdown are refused with kInvalidServiceControl by a stop-only service, while code
  // 128 is still delivered.
  EXPECT_EQ(manager_.control_service("Svc", platform::kServiceControlPause).error, err::kInvalidServiceControl);
  EXPECT_EQ(manager_.control_service("Svc", platform::kServiceControlShutdown).error, err::kInvalidServiceControl);
  EXPECT_TRUE(manager_.control_service("Svc", 128));
  // The trailing newline keeps this from matching a longer code that starts with 2, such as
  // "control 200".
  EXPECT_EQ(record().find("control 2\n"), std::string::npos);
}

TEST_F(ServicesTest, StartFailuresSayWhy) {
  // Creation succeeds; the Disabled start type is checked only when a start is requested.
  ASSERT_TRUE(create("Disabled", "normal", ServiceStartType::Disabled));
  EXPECT_EQ(manager_.start_service("Disabled").error, err::kServiceDisabled);

  ServiceConfig missing;
  // A program that does not exist is accepted at creation; only the start reports kFileNotFound.
  missing.command_line = "no-such-program.exe";
  ASSERT_TRUE(manager_.create_service("Missing", missing));
  EXPECT_EQ(manager_.start_service("Missing").error, err::kFileNotFound);

  // In no-dispatcher mode the start returns kProcessAborted, and the service is left Stopped
  // rather than pending.
  ASSERT_TRUE(create("Plain", "no-dispatcher"));
  ServiceResult plain = manager_.start_service("Plain");
  EXPECT_EQ(plain.error, err::kProcessAborted) << plain.message;
  ServiceStatus status;
  ASSERT_TRUE(manager_.query_status("Plain", status));
  EXPECT_EQ(status.state(), ServiceState::Stopped);
}

TEST_F(ServicesTest, AProgramThatDiesIsReportedStoppedWithItsAbort) {
  ASSERT_TRUE(create("Svc", "normal"));
  ASSERT_TRUE(manager_.start_service("Svc"));
  running("Svc");
  // Its result is not checked; only the state reached afterwards matters.
  manager_.control_service("Svc", 200);  // the program ends inside its handler
  ServiceStatus status;
  ASSERT_TRUE(manager_.wait_for_state("Svc", ServiceState::Stopped, kStateTimeoutMs, &status));
  // The manager reports the ending as kProcessAborted instead of the exit code 0 of a normal stop.
  EXPECT_EQ(status.win32_exit_code, err::kProcessAborted);
}

TEST_F(ServicesTest, StoppingEndsEveryProcessTheServiceLeftBehind) {
  ASSERT_TRUE(create("Svc", "orphan"));
  ASSERT_TRUE(manager_.start_service("Svc"));
  running("Svc");
  int orphan = 0;
  // Polls the record up to 2000 times at 10 ms for the helper's "orphan <pid>" line. atoi reads
  // the number after the seven characters of "orphan " and yields 0 until digits are there.
  for (int i = 0; i < 2000 && orphan == 0; ++i) {
    std::string text = record();
    std::size_t at = text.find("orphan ");
    if (at != std::string::npos) orphan = std::atoi(text.c_str() + at + 7);
    if (orphan == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(orphan, 0);
  EXPECT_TRUE(platform::process_exists(orphan));
  ASSERT_TRUE(manager_.control_service("Svc", platform::kServiceControlStop));
  ASSERT_TRUE(manager_.wait_for_state("Svc", ServiceState::Stopped, kStateTimeoutMs));
  // The orphan is a process other than the service's own, yet stopping the service ends it too.
  EXPECT_FALSE(platform::process_exists(orphan));
}

TEST_F(ServicesTest, AMachineThatIsRemovedTakesItsRunningServicesWithIt) {
  ASSERT_TRUE(create("Svc", "orphan"));
  ASSERT_TRUE(manager_.start_service("Svc"));
  const int program = running("Svc").process_id;
  ASSERT_TRUE(platform::process_exists(program));
  // Only the machine's folder is removed and no stop is sent. The program must still be gone
  // within about 10 seconds (1000 polls at 10 ms).
  ASSERT_TRUE(platform::fs::remove_tree(machine_.directory()));
  for (int i = 0; i < 1000 && platform::process_exists(program); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(platform::process_exists(program));
}

TEST_F(ServicesTest, AProgramThatReportsStoppedButStaysIsEnded) {
  ASSERT_TRUE(create("Svc", "stubborn"));
  ASSERT_TRUE(manager_.start_service("Svc"));
  ServiceStatus status = running("Svc");
  ASSERT_TRUE(manager_.control_service("Svc", platform::kServiceControlStop));
  ASSERT_TRUE(manager_.wait_for_state("Svc", ServiceState::Stopped, kStateTimeoutMs));
  // Checked at once, without polling: by the time Stopped is reached, the process that reported it
  // but stayed has already been ended. The shortened grace time from SetUpTestSuite keeps this
  // quick.
  EXPECT_FALSE(platform::process_exists(status.process_id));
}

TEST_F(ServicesTest, DeletingARunningServiceRemovesItWhenItStops) {
  ASSERT_TRUE(create("Svc", "normal"));
  ASSERT_TRUE(manager_.start_service("Svc"));
  running("Svc");
  // Deleting a running service only marks it. It can still be opened, and a second delete or a
  // start gets kServiceMarkedForDelete.
  ASSERT_TRUE(manager_.delete_service("Svc"));
  EXPECT_TRUE(manager_.open_service("Svc"));
  EXPECT_EQ(manager_.delete_service("Svc").error, err::kServiceMarkedForDelete);
  EXPECT_EQ(manager_.start_service("Svc").error, err::kServiceMarkedForDelete);
  ASSERT_TRUE(manager_.control_service("Svc", platform::kServiceControlStop));
  // The removal follows the stop without the caller's help, so open_service is polled up to 2000
  // times at 10 ms until it fails.
  for (int i = 0; i < 2000 && manager_.open_service("Svc"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(manager_.open_service("Svc").error, err::kServiceDoesNotExist);

  ASSERT_TRUE(create("Idle", "normal"));
  // A service that is not running is removed at once by delete_service.
  ASSERT_TRUE(manager_.delete_service("Idle"));
  EXPECT_EQ(manager_.open_service("Idle").error, err::kServiceDoesNotExist);
}

TEST_F(ServicesTest, BootStartsOnlyAutomaticServices) {
  ASSERT_TRUE(create("Auto", "normal", ServiceStartType::Automatic));
  ASSERT_TRUE(create("Manual", "normal", ServiceStartType::Demand));
  // An automatic driver is the system's to load: boot runs nothing for it.
  ServiceConfig driver;
  driver.command_line = "System32\\drivers\\ZoVod.sys";
  driver.start_type = ServiceStartType::Automatic;
  driver.service_type = platform::kServiceKernelDriver;
  ASSERT_TRUE(manager_.create_service("Driver", driver));
  std::vector<ServiceManager::BootResult> started = manager_.start_automatic_services();
  // One result only: both the Demand service and the automatic kernel driver are left out.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].name, "Auto");
  EXPECT_TRUE(started[0].result) << started[0].result.message;
  running("Auto");
  ServiceStatus manual;
  ASSERT_TRUE(manager_.query_status("Manual", manual));
  EXPECT_EQ(manual.state(), ServiceState::Stopped);
  EXPECT_TRUE(manager_.start_automatic_services().empty());  // already running
}

TEST(ServiceDispatcher, RefusesAProcessTheServiceManagerDidNotStart) {
  // Called from the test process itself, which no service manager started. All three service-side
  // calls fail: the dispatcher cannot connect, the handler handle is not valid, and setting a
  // status through an empty handle is refused.
  platform::ServiceResult result = platform::run_service_dispatcher("Any", [](const std::vector<std::string>&) {});
  EXPECT_EQ(result.error, err::kFailedServiceControllerConnect);
  EXPECT_FALSE(platform::register_service_control_handler("Any", [](std::uint32_t) {}).valid());
  EXPECT_EQ(platform::set_service_status({}, ServiceStatus{}).error, err::kInvalidParameter);
}

}  // namespace
