// The seams over the emulated machine: the service manager's states, named mutexes held by
// another holder, and what the agent state query makes of them.
#include <gtest/gtest.h>

#include "agent_state.h"
#include "machine_services.h"
#include "platform/clock.h"
#include "platform/named_mutex.h"
#include "settings_fixture.h"

namespace zencfg {
namespace {

// Each test gets its own temporary directory holding an emulated machine, initialised before the
// test body. A failed initialisation stops the test with the status message.
class MachineSeams : public test_support::SettingsFixture {
 protected:
  platform::fs::TempDirectory machine_dir_{"zencfg-machine"};
  platform::Machine machine_{machine_dir_.path()};
  void SetUp() override {
    const platform::Status status = platform::initialise_machine(machine_);
    ASSERT_TRUE(status.ok()) << status.message();
  }
};

// Walks the agent through two states. With no service created, query has no value and the agent
// reads as Down. After the service is created but not started, it reads as Stopped with
// service_exists set.
TEST_F(MachineSeams, InstalledButStoppedServiceIsStopped) {
  MachineServiceControl services(machine_);
  EXPECT_FALSE(services.query(kAgentServiceName).has_value());
  MachineNamedObjects objects(machine_);
  EXPECT_EQ(query_agent_state(services, objects, settings_).state, AgentState::Down);

  platform::ServiceManager manager(machine_, platform::system_clock());
  platform::ServiceConfig config;
  config.command_line = "RavlinSvc.exe";
  ASSERT_TRUE(manager.create_service(kAgentServiceName, config).ok());
  EXPECT_EQ(services.query(kAgentServiceName), ServiceState::Stopped);
  const AgentStatus status = query_agent_state(services, objects, settings_);
  EXPECT_TRUE(status.service_exists);
  EXPECT_EQ(status.state, AgentState::Stopped);
  // stop returns false because the control is refused by a service that is not running.
  EXPECT_FALSE(services.stop(kAgentServiceName)) << "a stopped service takes no stop control";
}

// free_to_take is asked before the mutex exists and again while the test holds it. The exists
// check between them shows that asking free_to_take leaves no mutex behind.
TEST_F(MachineSeams, MutexHeldByAnotherHolderIsBusy) {
  MachineNamedObjects objects(machine_);
  EXPECT_TRUE(objects.free_to_take("Global\\Zentari-Monitor"));
  EXPECT_FALSE(objects.exists("Global\\Zentari-Monitor")) << "the test takes it and lets it go at once";
  auto monitor = platform::NamedMutex::create(machine_, "Global\\Zentari-Monitor", true);
  ASSERT_TRUE(monitor.ok());
  EXPECT_FALSE(objects.free_to_take("Global\\Zentari-Monitor"));
  // exists reports a named mutex as soon as another holder has created it.
  auto tray = platform::NamedMutex::create(machine_, "RavlinMutex", true);
  EXPECT_TRUE(objects.exists("RavlinMutex"));
}

}  // namespace
}  // namespace zencfg
