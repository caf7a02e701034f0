/*
 * AgentHarness owns a temporary directory holding the machine, registry, settings, log and agent
 * folder, and ties them together with the public identity, starter and control into one
 * AgentContext. The constructor seeds the settings, and Start runs RunReceiveLoop on its own
 * thread and waits until control.command_port is non-zero. Stop asks the loop to end and joins the
 * thread, and the destructor calls Stop. Tests set up identity before Start, read
 * starter.started() and the log afterwards, and use UdpPeer to send datagrams to Port() and read
 * the replies.
 */
#pragma once
// An agent under test: the real receive loop on a thread of its own, bound to a free port on a
// temporary machine with a folder of its own, a host identity the test controls and a starter
// that records the command lines instead of running them. UdpPeer plays the server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/host_identity.h"
#include "agent/settings_registry.h"
#include "agent_context.h"
#include "agent_control.h"
#include "agent_log.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/udp.h"
#include "receive_loop.h"

namespace agent_test {

// The fields are public so a test can change them before Start. Address() calls the real
// ChooseAddressFrom, so address choice follows the production rule over the fake list.
class FakeIdentity : public ravlin::HostIdentity {
 public:
  std::string host_name = "agent-host";
  bool has_host_name = true;
  std::vector<std::string> addresses = {"10.0.0.5", "127.0.0.1"};
  std::string mac = "00:0c:29:ab:cd:ef";

  // With has_host_name false, the method returns false with an empty name, like a failed lookup.
  bool HostName(std::string& out) const override {
    out = has_host_name ? host_name : "";
    return has_host_name;
  }
  std::string Address(const std::string& reference) const override {
    return ravlin::ChooseAddressFrom(addresses, reference);
  }
  std::string MacAddress() const override { return mac; }
};

// Start runs on the agent's thread while started() is read from the test thread, so both take the
// mutex. started() returns a copy so the caller can read it without the lock.
class RecordingStarter : public ravlin::ProgramStarter {
 public:
  void Start(const std::string& command_line) override {
    std::lock_guard lock(mutex_);
    started_.push_back(command_line);
  }
  std::vector<std::string> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  // This is mutable so that the const started() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> started_;
};

// Bounded wait for a condition another thread makes true.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  // The deadline is measured on the steady clock so that wall-clock changes cannot end the wait
  // early or stretch it. The condition is polled every 2 ms and is checked before the deadline
  // each round, so a condition already true returns at once.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class UdpPeer {
 public:
  // Binding port 0 on loopback lets the system pick a free port. The 4 MiB (4 << 20 = 4,194,304
  // bytes) receive buffer lets many reply datagrams queue up before the test reads them.
  UdpPeer() {
    socket_ = std::move(*platform::net::UdpSocket::create());
    EXPECT_TRUE(socket_.bind(0, "127.0.0.1"));
    socket_.set_receive_buffer(4 << 20);
  }
  std::uint16_t port() const { return socket_.local_port(); }
  void Send(std::string_view bytes, std::uint16_t to_port) {
    const auto sent = socket_.send_to(bytes.data(), bytes.size(), {0x7F000001u, to_port});
    // A failed ASSERT here returns only from Send, not from the calling test.
    ASSERT_TRUE(sent) << sent.status().message();
    ASSERT_EQ(*sent, bytes.size());
  }
  // One datagram, or nullopt when none comes within `wait_ms`.
  std::optional<std::string> Receive(int wait_ms = 5000, platform::net::SocketAddress* from = nullptr) {
    // Waiting first means receive is called only when a datagram is there. A timeout or any other
    // wait result gives nullopt.
    if (socket_.wait_readable(wait_ms, nullptr) != platform::net::WaitResult::Readable) return std::nullopt;
    // 65536 bytes is enough for any UDP payload; the buffer is then cut to the received size.
    std::string buffer(65536, '\0');
    const auto got = socket_.receive(buffer.data(), buffer.size(), from);
    if (!got) return std::nullopt;
    buffer.resize(*got);
    return buffer;
  }

 private:
  platform::net::UdpSocket socket_;
};

class AgentHarness {
 public:
  // Members are built in declaration order: identity, starter and control first, then dir_,
  // machine_, registry_, settings_, log_, folder_ and context_. That is why the context can refer
  // to all the others.
  AgentHarness()
      : machine_(*platform::Machine::open(platform::fs::join(dir_.path(), "machine"))),
        registry_(platform::registry_or_unavailable(machine_.open_registry())),
        settings_(*registry_),
        log_(platform::system_clock()),
        folder_(platform::fs::join(dir_.path(), "folder")),
        context_{settings_, log_, identity, starter, platform::system_clock(), folder_} {
    // The folder must exist before the loop writes the log into it.
    platform::fs::make_directories(folder_);
    // Port 0 for both ports makes the loop bind free ones. "Get Log" set to OK with "Log File"
    // agent.log is what Log() reads back from the folder.
    settings_.WriteNumber("Port Number", 0);            // a free port, see Port()
    settings_.WriteNumber("Discovery Port Number", 0);  // likewise for the discovery thread
    settings_.WriteString("Get Log", "OK");
    settings_.WriteString("Log File", "agent.log");
  }
  ~AgentHarness() { Stop(); }

  void Start() {
    thread_ = std::thread([this] {
      ravlin::SilentStatusReporter reporter;
      ravlin::RunReceiveLoop(context_, control, reporter, {machine_, false});
    });
    // The port stays 0 until the loop binds it, so a non-zero port signals that the agent is ready
    // for datagrams.
    ASSERT_TRUE(WaitFor([&] { return control.command_port != 0; })) << "the agent never bound its command port";
  }
  void Stop() {
    // This does nothing before Start or after an earlier Stop, so the destructor can call it again
    // safely. The thread must be joined before the members it uses are destroyed.
    if (!thread_.joinable()) return;
    // The stop request is given a SettingsRegistry over a freshly opened registry handle rather
    // than settings_.
    const auto registry_owner = platform::registry_or_unavailable(machine_.open_registry());
    platform::Registry& registry = *registry_owner;
    control.RequestStop(ravlin::SettingsRegistry(registry));
    thread_.join();
  }
  // This is also true before Start, because command_port is 0 until it is bound.
  bool LoopEnded() const { return control.command_port == 0; }

  std::uint16_t Port() const { return control.command_port; }
  std::string File(const char* name) const { return platform::fs::join(folder_, name); }
  std::string Log() const { return platform::fs::read_file(File("agent.log")).value_or(""); }
  // The log's messages without their time stamps.
  std::vector<std::string> LogMessages() const {
    // Lines end in CR LF. For lines longer than 25 characters, the first 25 characters (the time
    // stamp) are dropped, and shorter lines are kept whole. A final CR LF moves pos to the end, so
    // no empty message is added. Text missing its last CR LF still yields its last line.
    std::vector<std::string> messages;
    const std::string text = Log();
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(pos, end - pos);
      messages.push_back(line.size() > 25 ? line.substr(25) : line);
      pos = end + 2;
    }
    return messages;
  }
  const platform::Machine& machine() const { return machine_; }
  ravlin::SettingsRegistry& settings() { return settings_; }
  platform::Registry& registry() { return *registry_; }
  ravlin::AgentContext& context() { return context_; }

  // These are public so a test can configure them before Start and inspect them afterwards.
  FakeIdentity identity;
  RecordingStarter starter;
  ravlin::AgentControl control;

 private:
  platform::fs::TempDirectory dir_{"agent"};
  platform::Machine machine_;
  std::unique_ptr<platform::Registry> registry_;
  ravlin::SettingsRegistry settings_;
  ravlin::AgentLog log_;
  std::string folder_;
  ravlin::AgentContext context_;
  std::thread thread_;
};

}  // namespace agent_test
