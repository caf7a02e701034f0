// The tray agent's command port over real UDP on 127.0.0.1: answers as the agent service gives
// them where the two agree, and its own where they differ.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "agent_harness.h"
#include "platform/ini.h"
#include "tray_threads.h"

namespace ravlin::tray {
namespace {

using namespace std::string_literals;
using agent_test::UdpPeer;
using agent_test::WaitFor;

// Gives one length byte and then the text: Field("t") is "\x01t" and Field("") is the single byte
// 0.
std::string Field(const std::string& text) { return static_cast<char>(text.size()) + text; }

class TrayProtocol : public testing::Test {
 protected:
  // The members are built in declaration order, so context_ and threads_ see members that already
  // exist. The resolver reads names_, which is filled in the body before any thread starts.
  TrayProtocol()
      : machine_(*platform::Machine::open(platform::fs::join(dir_.path(), "machine"))),
        folder_(platform::fs::join(dir_.path(), "folder")),
        context_{settings_, log_, identity_, starter_, platform::system_clock(), folder_},
        threads_(context_, [this](const std::string& name) { return names_.count(name) ? names_[name] : std::vector<std::string>{}; },
                 [this] { port_changed_ = true; }, [] {}) {
    platform::fs::make_directories(folder_);
    // Port 0 makes the receive thread bind a free port, which ReceivePort then reports.
    settings_.WriteNumber("Port Number", 0);  // a free port
    settings_.WriteNumber("Discovery Port Number", 0);
    log_.Configure(true, "agent.log", folder_);
    names_ = {{"server.lab", {"127.0.0.1"}}, {"other.lab", {"10.9.9.9"}}};
  }
  // Stops the thread in the fixture's own destructor, while every member the thread reads is still
  // alive.
  ~TrayProtocol() override { threads_.StopReceive(); }

  void Start() {
    threads_.StartReceive();
    // StartReceive returns before the thread binds, so a send made without this wait could go to
    // port 0.
    ASSERT_TRUE(WaitFor([&] { return threads_.ReceivePort() != 0; })) << "the receive thread never bound its port";
  }
  std::optional<std::string> Ask(const std::string& datagram, int wait_ms = 5000) {
    // Sends to the port bound now and waits up to wait_ms for one reply; gives nullopt when none
    // comes.
    server_.Send(datagram, threads_.ReceivePort());
    return server_.Receive(wait_ms);
  }
  std::string Log() { return platform::fs::read_file(platform::fs::join(folder_, "agent.log")).value_or(""); }
  std::string Setting(const char* name) {
    std::string value;
    settings_.ReadString(name, 256, value);
    return value;
  }

  platform::fs::TempDirectory dir_{"tray-protocol"};
  platform::Machine machine_;
  std::unique_ptr<platform::Registry> registry_ = platform::registry_or_unavailable(machine_.open_registry());
  SettingsRegistry settings_{*registry_};
  AgentLog log_{platform::system_clock()};
  std::string folder_;
  agent_test::FakeIdentity identity_;
  agent_test::RecordingStarter starter_;
  AgentContext context_;
  std::map<std::string, std::vector<std::string>> names_;
  std::atomic<bool> port_changed_{false};
  TrayThreads threads_;
  UdpPeer server_;
};

TEST_F(TrayProtocol, AnswersAsTheServiceDoesWithItsOwnVersion) {
  Start();
  // The s suffix keeps the trailing NUL, which is part of the reply.
  EXPECT_EQ(Ask("ZAGENTCONNECT:"), "OK\0"s);
  // The version field is kTrayIdentityVersion "2.0", not the "3.05" that the tray agent stores as
  // "Version".
  EXPECT_EQ(Ask("ZAGENTADD:"), "ZAGENTADD:"s + Field("agent-host") + Field("127.0.0.1") + Field("") + Field("") +
                                   Field("00:0c:29:ab:cd:ef") + Field("2.0") + "\0"s);
  EXPECT_EQ(Ask("ZAGENTGET:"), "\n"s);  // no data file yet, as the service says it
  EXPECT_EQ(Ask("ZAGETINFO:"), "OK\0"s);
  // A WaitFor is used because the start may be recorded after the "OK" has already arrived.
  EXPECT_TRUE(WaitFor([&] { return starter_.started() == std::vector<std::string>{"orvek.exe Ravlin"}; }));
}

TEST_F(TrayProtocol, TheNewerMailCommandsAreBadCommandsHere) {
  Start();
  for (const char* keyword : {"ZANOTIFICATIONSET:", "ZASMTPSECURITYSET:", "ZAREPORTSET:"}) {
    // None of these three gets an answer, so they are sent without waiting.
    server_.Send(keyword + Field("t") + "xxxx", threads_.ReceivePort());
  }
  EXPECT_EQ(Ask("ZAGENTCONNECT:"), "OK\0"s);
  // Confirms that no late answer to the three keywords follows the "OK".
  EXPECT_EQ(server_.Receive(200), std::nullopt);
  std::size_t bad = 0;
  // Each find reads the log file again and counts one more line from just past the last match.
  for (std::size_t at = Log().find("Ravlin Get Bad Command"); at != std::string::npos;
       at = Log().find("Ravlin Get Bad Command", at + 1)) {
    ++bad;
  }
  EXPECT_EQ(bad, 3u);
}

TEST_F(TrayProtocol, OnlyTheKnownServerIsServed) {
  Start();
  settings_.WriteString("Server IP Address", "other.lab");
  server_.Send("ZAGENTCONNECT:", threads_.ReceivePort());
  EXPECT_EQ(server_.Receive(300), std::nullopt);
  settings_.WriteString("Server IP Address", "gone.lab");  // no longer resolves: nothing is served
  server_.Send("ZAGENTCONNECT:", threads_.ReceivePort());
  EXPECT_EQ(server_.Receive(300), std::nullopt);
  EXPECT_NE(Log().find("Ravlin don't know this Zentari Server"), std::string::npos);
  settings_.WriteString("Server IP Address", "server.lab");
  EXPECT_EQ(Ask("ZAGENTCONNECT:"), "OK\0"s);
  // An empty server address is answered for every sender.
  settings_.WriteString("Server IP Address", "");
  EXPECT_EQ(Ask("ZAGENTCONNECT:"), "OK\0"s);
}

TEST_F(TrayProtocol, AddressSetKeepsTheServerAndMovesThePortByARestart) {
  Start();
  settings_.WriteString("Server IP Address", "server.lab");
  const std::uint16_t old_port = threads_.ReceivePort();
  // The single character "0" leaves the server as it is; without a port nothing restarts.
  EXPECT_EQ(Ask("ZAGENTSET:" + Field("t") + Field("0") + Field("")), "OK\0"s);
  EXPECT_EQ(Setting("Server IP Address"), "server.lab");
  EXPECT_FALSE(port_changed_);

  // The probe takes a free port and releases it when the block ends, so the receive thread can
  // bind that port next.
  std::uint16_t new_port = 0;
  {
    auto probe = platform::net::UdpSocket::create();
    ASSERT_TRUE(probe && probe->bind(0, "127.0.0.1"));
    new_port = probe->local_port();
  }
  platform::net::SocketAddress from;
  // The server field is empty here and the new port is sent to the old one.
  server_.Send("ZAGENTSET:" + Field("t") + Field("") + Field(std::to_string(new_port)), old_port);
  EXPECT_EQ(server_.Receive(5000, &from), "OK\0"s);
  // The reply leaves before the receive thread ends, so it still comes from the old socket.
  EXPECT_EQ(from.port, old_port);  // the "OK" leaves from the old port
  EXPECT_TRUE(WaitFor([&] { return port_changed_.load(); }));
  EXPECT_EQ(Setting("Server IP Address"), "");  // an empty server field is stored: every sender
  // Here the port_changed callback only sets a flag, so the test restarts the thread itself.
  threads_.RestartReceive();
  // The new thread binds asynchronously; the wait ends once it reports the probed port.
  ASSERT_TRUE(WaitFor([&] { return threads_.ReceivePort() == new_port; }));
  server_.Send("ZAGENTCONNECT:", new_port);
  EXPECT_EQ(server_.Receive(5000, &from), "OK\0"s);
  EXPECT_EQ(from.port, new_port);
}

TEST_F(TrayProtocol, ParametersSetKeepsTheMailValuesInTheRegistryAndTheOldSection) {
  // The rules section starts with a notification rule, in CRLF lines.
  ASSERT_TRUE(platform::fs::write_file_atomic(platform::fs::join(folder_, "kalvi.ini"),
                                              "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\n"));
  Start();
  // The test expects notification on, the address, the SMTP server and port 2525 from this
  // datagram, both in the registry and in the NOTIFICATION section of dovrin.ini.
  EXPECT_EQ(Ask("ZAGENTSETALL:" + Field("target") + "n" + "015ops@example.com" + "010smtp.local" + "02525" +
                "xxxxx" + "0012" + "x" + Field("W1_9:30") + "\0"s),
            "OK\0"s);
  EXPECT_EQ(Setting("Notification"), "ON");
  EXPECT_EQ(Setting("Notification Email Address"), "ops@example.com");
  EXPECT_EQ(Setting("SMTP Server Address"), "smtp.local");
  std::uint32_t smtp_port = 0;
  ASSERT_TRUE(settings_.ReadNumber("SMTP Server Port Number", smtp_port));
  EXPECT_EQ(smtp_port, 2525u);
  const std::string ini = platform::fs::join(folder_, "dovrin.ini");
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"Notification", "ON"}, {"Email Address", "ops@example.com"}, {"SMTP Server Address", "smtp.local"},
           {"SMTP Server Port Number", "2525"}}) {
    std::string stored;
    platform::ini::read_string(ini, "NOTIFICATION", key, "", stored);
    EXPECT_EQ(stored, value) << key;
  }
  // The schedule set keeps no notification rule: only the entries received follow "[RULES]".
  EXPECT_EQ(platform::fs::read_text(platform::fs::join(folder_, "kalvi.ini")).value_or(""),
            "[VERSION]\nVer=1\n[RULES]\nW1_9:30\t= orvek.exe Ravlin\n");
}

}  // namespace
}  // namespace ravlin::tray

namespace ravlin::tray {
namespace {

// Discovery: the reply goes to the requesting server's discovery port; here a test socket stands
// at that port on 127.0.0.1.
class TrayDiscovery : public TrayProtocol {
 protected:
  std::optional<std::string> Discover() {
    // The reply goes to the discovery port that the settings name, so this points it at the test
    // socket.
    settings_.WriteNumber("Discovery Port Number", server_.port());
    AgentControl control;
    // The flag is set as a running discovery thread would have it.
    control.discovery = true;
    AnswerDiscoveryRequest(context_, control, "ZAGENTDISCOVER:127.0.0.1", kTrayDiscovery);
    return server_.Receive(2000);
  }
};

TEST_F(TrayDiscovery, AnswersWithItsOwnVersion) {
  EXPECT_EQ(Discover(), "ZAGENTDISCOVER:"s + Field("agent-host") + Field("127.0.0.1") + Field("") + Field("") +
                            Field("00:0c:29:ab:cd:ef") + Field("2.0") + "\0"s);
}

TEST_F(TrayDiscovery, AnswersOnlyTheServerItKnows) {
  settings_.WriteString("Server IP Address", "127.0.0.2");
  EXPECT_EQ(Discover(), std::nullopt);
  EXPECT_NE(Log().find("Ravlin don't know this Zentari Server"), std::string::npos);
  settings_.WriteString("Server IP Address", "127.0.0.1");
  EXPECT_TRUE(Discover().has_value());
}

}  // namespace
}  // namespace ravlin::tray
