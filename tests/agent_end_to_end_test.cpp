// The agent service end to end: a management console finds the agent, reads its identity, makes
// it collect from a simulated printer and fetches the data file the collection produced; and
// discovery between two hosts (network namespaces joined by a virtual cable).
#include <gtest/gtest.h>

#include <random>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/services.h"
#include "support/agent_programs.h"

namespace {

using zentari_test::Installation;
using zentari_test::quoted;
using zentari_test::run_captured;

// Quoted so that the installed path stays a single argument in the command line.
std::string console_program() { return quoted(platform::fs::join(zentari_test::kInstalledDirectory, "zentari-console")); }

TEST(AgentEndToEnd, ConsoleCollectsAndFetchesTheDataFileOfAnInstalledAgent) {
  Installation installation;
  // Starts one simulated printer, then registers it on LPT1: under a model name, so the agent has
  // a device to collect from.
  const std::vector<int> printers = installation.start_printers({"mono-laser"});
  installation.add_printer("LPT1:", printers[0], "Velmora LX-4200");
  // Each call returns a port that is free at that moment, so the command port and the discovery
  // port are chosen separately.
  const std::uint16_t port = zentari_test::free_udp_port();
  {
    const auto registry_owner = platform::registry_or_unavailable(installation.machine().open_registry());
    platform::Registry& registry = *registry_owner;
    registry.set_dword(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Port Number", port);
    registry.set_dword(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Discovery Port Number",
                       zentari_test::free_udp_port());
    registry.set_string(platform::RootKey::LocalMachine, zentari_test::kAgentSettingsKey, "Location", "Hall 2");
  }
  // The -install option installs and starts the service; the wait below allows up to 30000 ms to
  // reach Running.
  ASSERT_EQ(run_captured(quoted(installation.path("RavlinSvc")) + " -install").exit_code, 0);
  platform::ServiceManager manager(installation.machine(), platform::system_clock());
  ASSERT_TRUE(manager.wait_for_state("ZNTA_Agent", platform::ServiceState::Running, 30000));
  const std::string to_agent = " 127.0.0.1 --port " + std::to_string(port) + " --timeout 5000";

  // The identity printed by add must show the Location written to the registry above, which proves
  // that the agent read its settings.
  const auto identity = run_captured(console_program() + " add" + to_agent);
  EXPECT_EQ(identity.exit_code, 0) << identity.output;
  EXPECT_NE(identity.output.find("  location     Hall 2\n"), std::string::npos) << identity.output;
  EXPECT_NE(identity.output.find("  version      3.2\n"), std::string::npos) << identity.output;

  // Before any collection a fetch must fail with exit code 1, so a later successful fetch cannot
  // be reusing an older file.
  const auto nothing_yet = run_captured(console_program() + " fetch" + to_agent);
  EXPECT_EQ(nothing_yet.exit_code, 1);
  EXPECT_NE(nothing_yet.output.find("no device data file"), std::string::npos) << nothing_yet.output;

  const auto collect = run_captured(console_program() + " collect" + to_agent);
  EXPECT_EQ(collect.exit_code, 0) << collect.output;
  // The monitor runs on its own; its data file appears when its pass is complete.
  for (int waited = 0; waited < 600 && !platform::fs::exists(installation.path("Ravlin.dat")); ++waited) {
    platform::system_clock().sleep_ms(100 * platform::time_scale());
  }
  ASSERT_TRUE(platform::fs::exists(installation.path("Ravlin.dat")));
  const std::string fetched = installation.path("fetched.dat");
  const auto fetch = run_captured(console_program() + " fetch" + to_agent + " --output " + quoted(fetched) + " --quiet 500");
  EXPECT_EQ(fetch.exit_code, 0) << fetch.output;
  // The agent's file is converted with text_from_disk before it is compared, because the fetched
  // copy is expected to match that converted form.
  const std::string expected = platform::fs::text_from_disk(zentari_test::read_text_file(installation.path("Ravlin.dat")));
  EXPECT_EQ(zentari_test::read_text_file(fetched), expected);
  // Guards against two empty files comparing equal: the collected data must contain a serial
  // number field.
  EXPECT_NE(expected.find("SERIAL_NUMBER"), std::string::npos);

  // Stopping, waiting for Stopped and deleting the service keep it from outliving the test.
  manager.control_service("ZNTA_Agent", platform::kServiceControlStop);
  EXPECT_TRUE(manager.wait_for_state("ZNTA_Agent", platform::ServiceState::Stopped, 30000));
  manager.delete_service("ZNTA_Agent");
}

// Two network namespaces joined by a veth pair: the agent in one, the console in the other.
// The agent answers at its own discovery port, so the two cannot share one host's ports.
class TwoHosts {
 public:
  // A random id of at most five digits makes the namespace and interface names differ between
  // runs; "vza" plus five digits fits the kernel's interface name limit.
  TwoHosts() {
    const std::string id = std::to_string(std::random_device{}() % 100000);
    agent_ns_ = "ztagent" + id;
    console_ns_ = "ztconsole" + id;
    const std::string agent_if = "vza" + id, console_if = "vzc" + id;
    // Joined with &&, so the script stops at its first failing step: it creates both namespaces,
    // creates the veth pair, moves one end into each namespace, gives both ends addresses in one
    // /24 subnet, then brings up the links and loopbacks.
    const std::string script = "ip netns add " + agent_ns_ + " && ip netns add " + console_ns_ +
                               " && ip link add " + agent_if + " type veth peer name " + console_if +
                               " && ip link set " + agent_if + " netns " + agent_ns_ +
                               " && ip link set " + console_if + " netns " + console_ns_ +
                               " && ip -n " + agent_ns_ + " addr add " + kAgentAddress + "/24 dev " + agent_if +
                               " && ip -n " + console_ns_ + " addr add " + kConsoleAddress + "/24 dev " + console_if +
                               " && ip -n " + agent_ns_ + " link set " + agent_if + " up" +
                               " && ip -n " + console_ns_ + " link set " + console_if + " up" +
                               " && ip -n " + agent_ns_ + " link set lo up && ip -n " + console_ns_ + " link set lo up";
    const auto made = run_captured("sh -c \"" + script + "\"", 30);
    // Any failure, such as missing root rights, leaves ready_ false, and the command output is
    // kept for the skip message.
    ready_ = made.exit_code == 0;
    why_not_ = made.output;
  }
  // The two deletions are joined with ; so the second one runs even if the first fails; deleting a
  // namespace also removes the veth end inside it.
  ~TwoHosts() { run_captured("sh -c \"ip netns del " + agent_ns_ + "; ip netns del " + console_ns_ + "\"", 30); }

  static constexpr const char* kAgentAddress = "10.231.0.1";
  static constexpr const char* kConsoleAddress = "10.231.0.2";
  bool ready() const { return ready_; }
  const std::string& why_not() const { return why_not_; }
  // Prefixes a command so that it runs inside the agent's namespace; in_console_host does the same
  // for the console side.
  std::string in_agent_host(const std::string& command) const { return "ip netns exec " + agent_ns_ + " " + command; }
  std::string in_console_host(const std::string& command) const { return "ip netns exec " + console_ns_ + " " + command; }

 private:
  std::string agent_ns_, console_ns_;
  bool ready_ = false;
  std::string why_not_;
};

TEST(AgentDiscovery, ConsoleOnAnotherHostFindsTheAgent) {
  Installation installation;
  TwoHosts hosts;
  if (!hosts.ready()) GTEST_SKIP() << "this machine cannot make network namespaces (needs root and iproute2): " << hosts.why_not();

  platform::StartOptions options;
  // exec replaces the shell, so the pid returned here is the agent's own and terminate_process at
  // the end reaches it; the agent's output is discarded.
  const auto agent = platform::start_process(
      hosts.in_agent_host("sh -c \"exec " + quoted(installation.path("RavlinSvc")) + " -debug > /dev/null\""), options,
      platform::system_clock());
  ASSERT_TRUE(agent) << agent.status().message();
  zentari_test::Captured up;
  // The agent binds its port shortly after it starts, so connect is retried, up to 50 attempts
  // with a 200 ms timeout each, until one is answered.
  for (int attempt = 0; attempt < 50 && up.exit_code != 0; ++attempt) {
    up = run_captured(hosts.in_console_host(console_program() + " connect " + TwoHosts::kAgentAddress + " --timeout 200"));
  }
  EXPECT_EQ(up.exit_code, 0) << up.output;

  // The console names its own address as the server and waits 2000 ms for answers arriving at the
  // discovery port.
  const auto found = run_captured(hosts.in_console_host(console_program() + " discover " + TwoHosts::kAgentAddress +
                                                        " --server " + TwoHosts::kConsoleAddress + " --wait 2000"));
  EXPECT_EQ(found.exit_code, 0) << found.output;
  // The answer leaves from a socket of its own, so from a port the system chose.
  EXPECT_NE(found.output.find(std::string("agent answering from ") + TwoHosts::kAgentAddress + ":"), std::string::npos)
      << found.output;
  EXPECT_NE(found.output.find("  version      3.2\n"), std::string::npos) << found.output;
  EXPECT_NE(found.output.find("1 agent(s) answered"), std::string::npos) << found.output;

  // A server name that does not resolve gets no answer.
  const auto unresolved = run_captured(hosts.in_console_host(console_program() + " discover " + TwoHosts::kAgentAddress +
                                                             " --server no-such-host.invalid --wait 1000"));
  EXPECT_EQ(unresolved.exit_code, 1);
  EXPECT_NE(unresolved.output.find("0 agent(s) answered"), std::string::npos) << unresolved.output;

  // The agent was started directly and not as a service, so it is ended by its pid.
  EXPECT_TRUE(platform::terminate_process(agent->pid, 10000, platform::system_clock()).ok());
}

}  // namespace
