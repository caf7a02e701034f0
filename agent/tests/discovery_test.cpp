// The discovery answer: its destination, its content and the requests it drops.
#include "discovery.h"

#include <gtest/gtest.h>

#include "support/agent_harness.h"

namespace {

using namespace std::string_literals;

TEST(Discovery, AnswerGoesToTheNamedServerAtTheDiscoveryPort) {
  // The harness is never started. The discovery port is set to the test peer's port, so the answer
  // is sent to that peer.
  agent_test::AgentHarness agent;  // not started: the answer is driven directly
  agent_test::UdpPeer server;
  agent.settings().WriteNumber("Discovery Port Number", server.port());
  agent.settings().WriteString("Contact", "IT");
  ASSERT_TRUE(ravlin::AnswerDiscoveryRequest(agent.context(), agent.control, "ZAGENTDISCOVER:127.0.0.1"));
  const auto reply = server.Receive();
  ASSERT_TRUE(reply);
  // Location was never written, so it travels as a zero length byte, followed by "IT" with length
  // 2.
  EXPECT_EQ(*reply, "ZAGENTDISCOVER:\x0a"s + "agent-host" + "\x09" + "127.0.0.1" + "\0\x02"s + "IT" + "\x11" +
                        "00:0c:29:ab:cd:ef" + "\x03" + "3.2" + "\0"s);
}

TEST(Discovery, RequestsNamingNoResolvableServerAreDropped) {
  agent_test::AgentHarness agent;
  // A name that does not resolve, an empty name, and a name starting with NUL all give false and
  // send nothing.
  for (const std::string& request : {"ZAGENTDISCOVER:no-such-host.invalid"s, "ZAGENTDISCOVER:"s, "ZAGENTDISCOVER:\0x"s}) {
    EXPECT_FALSE(ravlin::AnswerDiscoveryRequest(agent.context(), agent.control, request)) << request;
  }
}

TEST(Discovery, StopDuringTheRandomWaitDropsTheAnswer) {
  agent_test::AgentHarness agent;
  // Stop is set before the call, so the random wait ends at once and the answer is dropped.
  agent.control.stop.set();
  EXPECT_FALSE(ravlin::AnswerDiscoveryRequest(agent.context(), agent.control, "ZAGENTDISCOVER:127.0.0.1"));
}

TEST(Discovery, RandomWaitDependsOnTheSecondOnly) {
  for (std::int64_t second : {0, 1, 1767225600, 1767225601}) {
    // Each wait lies between 0 and kDiscoveryMaxWaitMs, and the same second always gives the same
    // wait.
    const std::int64_t wait = ravlin::DiscoveryWaitMs(second);
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, ravlin::kDiscoveryMaxWaitMs);
    EXPECT_EQ(wait, ravlin::DiscoveryWaitMs(second));
  }
}

TEST(StopRequest, WritesStopAtOnceAndTheLoopWritesDown) {
  agent_test::AgentHarness agent;
  agent.Start();
  // The stop request alone, as the control handler makes it, before the loop has seen it.
  const auto registry_owner = platform::registry_or_unavailable(agent.machine().open_registry());
  platform::Registry& registry = *registry_owner;
  ravlin::SettingsRegistry settings(registry);
  // This control is separate from the running agent's. RequestStop writes "Stop" at once, clears
  // run and sets stop, while the agent's loop keeps going until agent.Stop, which leaves "Down".
  ravlin::AgentControl detached;
  detached.RequestStop(settings);
  std::string order;
  settings.ReadString("Order", 256, order);
  EXPECT_EQ(order, "Stop");
  EXPECT_FALSE(detached.run);
  EXPECT_TRUE(detached.stop.is_set());
  agent.Stop();
  settings.ReadString("Order", 256, order);
  EXPECT_EQ(order, "Down");
}

}  // namespace
