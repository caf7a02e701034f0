// The agent's command port on real UDP sockets: every reply byte for byte, the upload's datagram
// sizes, and what is left unanswered.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "protocol.h"
#include "support/agent_harness.h"

namespace {

using agent_test::AgentHarness;
using agent_test::UdpPeer;
using namespace std::string_literals;

class CommandPortTest : public ::testing::Test {
 protected:
  void SetUp() override { agent_.Start(); }

  // Sends a request and collects its replies until `count` arrived (then waits briefly for a
  // stray extra one, which would be a fault).
  std::vector<std::string> Exchange(std::string_view request, std::size_t count, int quiet_ms = 200) {
    server_.Send(request, agent_.Port());
    std::vector<std::string> replies;
    while (replies.size() < count) {
      auto reply = server_.Receive();
      if (!reply) break;
      replies.push_back(*reply);
    }
    if (auto extra = server_.Receive(quiet_ms)) replies.push_back(*extra);
    return replies;
  }
  // A connect test after `request` proves the agent has dealt with it (one datagram at a time).
  // Its End line, once written, means every earlier request has logged all it will.
  void Settle() {
    EXPECT_EQ(Exchange("ZAGENTCONNECT:", 1, 0), std::vector<std::string>{"OK\0"s});
    EXPECT_TRUE(agent_test::WaitFor([&] {
      const auto log = agent_.LogMessages();
      return !log.empty() && log.back() == "Ravlin Connect Test End";
    }));
  }

  AgentHarness agent_;
  UdpPeer server_;
};

TEST_F(CommandPortTest, ConnectTestIsAnsweredWithThreeBytesFromTheCommandPort) {
  server_.Send("ZAGENTCONNECT:any body at all", agent_.Port());
  platform::net::SocketAddress from;
  const auto reply = server_.Receive(5000, &from);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "OK\0"s);
  EXPECT_EQ(from.port, agent_.Port());
  ASSERT_TRUE(agent_test::WaitFor([&] { return agent_.LogMessages().size() >= 4; }));
  const auto log = agent_.LogMessages();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "Ravlin Start.");
  EXPECT_EQ(log[1], "RavlinDS Start.");
  EXPECT_EQ(log[2], "Ravlin Connect Test Start");
  EXPECT_EQ(log[3], "Ravlin Connect Test End");
}

TEST_F(CommandPortTest, IdentityRepliesCarryLengthBytesAndAFinalNul) {
  agent_.settings().WriteString("Location", "Hall 2");
  agent_.settings().WriteString("Contact", "IT desk");
  const std::string fields =
      "\x0a"s + "agent-host" + "\x09" + "127.0.0.1" + "\x06" + "Hall 2" + "\x07" + "IT desk" + "\x11" +
      "00:0c:29:ab:cd:ef" + "\x03" + "3.2" + "\0"s;
  EXPECT_EQ(Exchange("ZAGENTADD:", 1), std::vector<std::string>{"ZAGENTADD:" + fields});
  EXPECT_EQ(Exchange("ZAREFRESH:xyz", 1), std::vector<std::string>{"ZAREFRESH:" + fields});
  Settle();
  const auto log = agent_.LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "Ravlin Send from agent-host"), log.end());
}

TEST_F(CommandPortTest, IdentityReplyOfAHostWhoseNameDoesNotResolveHasAnEmptyAddress) {
  agent_.identity.addresses.clear();
  agent_.identity.mac.clear();
  const std::string expected = "ZAGENTADD:\x0a"s + "agent-host" + "\0\0\0\0\x03"s + "3.2" + "\0"s;
  EXPECT_EQ(Exchange("ZAGENTADD:", 1), std::vector<std::string>{expected});
}

TEST_F(CommandPortTest, NoIdentityReplyWithoutAHostName) {
  agent_.identity.has_host_name = false;
  EXPECT_TRUE(Exchange("ZAREFRESH:", 0).empty());
}

TEST_F(CommandPortTest, UploadSplitsTheDataFileIntoDatagramsOf2048Bytes) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {"5000 bytes", std::string(5000, 'a'), {2048, 2048, 904}},
      {"exactly 4096 bytes", std::string(4096, 'b'), {2048, 2048}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("Ravlin.dat"), c.file));
    const auto replies = Exchange("ZAGENTGET:", c.sizes.size());
    std::vector<std::size_t> sizes;
    std::string joined;
    for (const auto& reply : replies) {
      sizes.push_back(reply.size());
      joined += reply;
    }
    EXPECT_EQ(sizes, c.sizes) << c.name;
    EXPECT_EQ(joined, c.file) << c.name;
  }
}

TEST_F(CommandPortTest, UploadReadsTheFileAsText) {
  // 2100 lines of "x\r\n" on disk travel as 4200 bytes: 2048, 2048, 104.
  std::string disk;
  for (int i = 0; i < 2100; ++i) disk += "x\r\n";
  disk += "lone\rCR kept";
  ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("Ravlin.dat"), disk));
  const auto replies = Exchange("ZAGENTGET:", 3);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].size(), 2048u);
  EXPECT_EQ(replies[1].size(), 2048u);
  EXPECT_EQ(replies[0] + replies[1] + replies[2], platform::fs::text_from_disk(disk));
  Settle();
  const auto log = agent_.LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "send Log file end"), log.end());
}

TEST_F(CommandPortTest, MissingDataFileGivesASingleLineFeed) {
  EXPECT_EQ(Exchange("ZAGENTGET:", 1), std::vector<std::string>{"\n"});
  Settle();
  const auto log = agent_.LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "open Log file failed!!"), log.end());
}

TEST_F(CommandPortTest, GetInfoAcknowledgesAndStartsTheMonitor) {
  EXPECT_EQ(Exchange("ZAGETINFO:", 1), std::vector<std::string>{"OK\0"s});
  EXPECT_EQ(agent_.starter.started(), std::vector<std::string>{"orvek.exe Ravlin"});
}

TEST_F(CommandPortTest, BadCommandsAndNulFirstDatagramsAreNotAnswered) {
  struct Case {
    const char* name;
    std::string datagram;
    bool logged;
  } cases[] = {
      {"lower-case keyword", "zagentget:", true},
      {"unknown keyword", "ZAGENTSTOP:", true},
      {"keyword without its colon", "ZAGENTCONNECT", true},
      {"NUL first", "\0ZAGENTCONNECT:"s, false},
      {"empty datagram", "", false},
  };
  Settle();
  for (const Case& c : cases) {
    const std::size_t lines_before = agent_.LogMessages().size();
    EXPECT_TRUE(Exchange(c.datagram, 0, 100).empty()) << c.name;
    Settle();
    const auto log = agent_.LogMessages();
    // Only the connect test's two lines, and the bad command's line before them when logged.
    ASSERT_EQ(log.size(), lines_before + 2 + (c.logged ? 1 : 0)) << c.name;
    if (c.logged) {
      EXPECT_EQ(log[log.size() - 3], "Ravlin Get Bad Command") << c.name;
    }
  }
}

TEST_F(CommandPortTest, DatagramOf4096BytesIsTakenWhole) {
  // A "ZAREPORTSET:" whose recipients run to the very last byte: the value is cut at 255
  // characters but the request is read to its end.
  std::string request = "ZAREPORTSET:\x00[REPRT]ON[EMAILADDRESS]"s;
  request += std::string(4096 - request.size() - 1, 'a') + "Z";
  ASSERT_EQ(request.size(), 4096u);
  EXPECT_EQ(Exchange(request, 1), std::vector<std::string>{"OK\0"s});
  Settle();
  const auto log = agent_.LogMessages();
  ASSERT_GE(log.size(), 2u);
  // The log line of the request is cut to its 1024-character buffer.
  const auto params = std::find_if(log.begin(), log.end(), [](const std::string& m) { return m.rfind("SetReport Params(", 0) == 0; });
  ASSERT_NE(params, log.end());
  EXPECT_EQ(params->size(), 1024u);
}

TEST_F(CommandPortTest, StopEndsTheLoopAndWritesTheOrder) {
  agent_.Stop();
  const auto registry_owner = platform::registry_or_unavailable(agent_.machine().open_registry());
  platform::Registry& registry = *registry_owner;
  ravlin::SettingsRegistry settings(registry);
  std::string order;
  EXPECT_TRUE(settings.ReadString("Order", 256, order));
  EXPECT_EQ(order, "Down");
  const auto log = agent_.LogMessages();
  EXPECT_EQ(log.back(), "Ravlin Service Stop.");
}

}  // namespace
