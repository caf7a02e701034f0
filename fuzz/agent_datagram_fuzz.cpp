// The agent's command dispatcher on any datagram: every handler and every request reader runs on
// the bytes as they arrive (cut to the receive buffer, as the socket cuts them). Besides not
// crashing and not reading past the datagram, no datagram may add a section or a key the mailer
// does not know to its settings file, or a rule line other than a time pattern with the
// collection command to the rules file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "agent/host_identity.h"
#include "agent/settings_registry.h"
#include "agent_context.h"
#include "agent_log.h"
#include "command_dispatcher.h"
#include "common/mailer_ini.h"
#include "datagram_reader.h"
#include "fuzz_check.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/udp.h"
#include "protocol.h"
#include "rules_rewrite.h"

namespace {

using zentari_fuzz::require;

class NoStarter : public ravlin::ProgramStarter {
 public:
  void Start(const std::string&) override {}
};

class FixedIdentity : public ravlin::HostIdentity {
 public:
  bool HostName(std::string& out) const override { return out = "fuzz-host", true; }
  std::string Address(const std::string& reference) const override {
    return ravlin::ChooseAddressFrom({"10.0.0.5", "127.0.0.1"}, reference);
  }
  std::string MacAddress() const override { return "00:0c:29:ab:cd:ef"; }
};

constexpr std::string_view kRules = "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_9:30\t= orvek.exe Ravlin\r\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    require(end != std::string::npos, "every line of a written file ends with CR LF");
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

void CheckMailerFile(const std::string& path) {
  static const std::set<std::string> known_keys = [] {
    std::set<std::string> keys;
    for (int entry = 0; entry < static_cast<int>(zentari::kMailerKeyCount); ++entry) {
      for (int n = 0; n < 15; ++n) keys.insert(zentari::CMailerIni::KeyName(entry, n));
    }
    return keys;
  }();
  static const std::set<std::string> sections = {"[MAILER]", "[SMTPSERVER]", "[NOTIFICATION]", "[REPORT]"};
  const auto bytes = platform::fs::read_file(path);
  if (!bytes) return;
  for (const std::string& line : Lines(*bytes)) {
    if (line.empty()) continue;  // the writer separates its sections by an empty line
    if (line.front() == '[') {
      require(sections.count(line) == 1, "only the mailer's own sections");
      continue;
    }
    const std::size_t equals = line.find('=');
    require(equals != std::string::npos, "every other line is a key");
    require(known_keys.count(line.substr(0, equals)) == 1, "only the mailer's own keys");
  }
}

void CheckRulesFile(const std::string& path) {
  const auto bytes = platform::fs::read_file(path);
  require(bytes.has_value(), "the rules file is still there");
  const auto lines = Lines(*bytes);
  require(lines.size() >= 4, "the kept head and the notification rule");
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string suffix = "\t= orvek.exe Ravlin";
    require(line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0,
            "a rule line starts the collection");
    require(ravlin::IsAcceptableTimePattern(std::string_view(line).substr(0, line.size() - suffix.size())),
            "a rule's key is a time pattern");
  }
}

struct Agent {
  platform::fs::TempDirectory dir{"zentari-fuzz-agent"};
  std::unique_ptr<platform::Registry> registry_owner =
      platform::registry_or_unavailable(platform::Machine(dir.path()).open_registry());
  platform::Registry& registry = *registry_owner;
  ravlin::SettingsRegistry settings{registry};
  ravlin::AgentLog log{platform::system_clock()};
  FixedIdentity identity;
  NoStarter starter;
  ravlin::AgentContext context{settings, log, identity, starter, platform::system_clock(), dir.path()};
  platform::net::UdpSocket socket = std::move(*platform::net::UdpSocket::create());
  platform::net::UdpSocket sink = std::move(*platform::net::UdpSocket::create());

  Agent() {
    socket.bind(0, "127.0.0.1");
    sink.bind(0, "127.0.0.1");
    sink.set_non_blocking();
    platform::fs::write_file_atomic(context.File(ravlin::protocol::kDataFileName), "DATE,\"2026/1/1 0:00:00\"\r\n");
  }
  // Replies go to a socket of our own, which is drained so it never fills.
  void Drain() {
    char buffer[4096];
    while (sink.receive(buffer, sizeof buffer)) {
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Agent agent;
  const std::string rules = agent.context.File(ravlin::protocol::kRulesFileName);
  platform::fs::write_file_atomic(rules, std::string(kRules), platform::fs::Flush::Lazily);

  std::string datagram(reinterpret_cast<const char*>(data), size < ravlin::protocol::kCommandDatagramBytes
                                                                 ? size
                                                                 : ravlin::protocol::kCommandDatagramBytes);
  const platform::net::SocketAddress to{0x7F000001u, agent.sink.local_port()};
  if (datagram.rfind(ravlin::protocol::kAddressSet, 0) == 0) {
    // Rebinding would take real ports of this machine; the request's fields are read instead.
    ravlin::DatagramReader reader(std::string_view(datagram).substr(ravlin::protocol::kAddressSet.size()));
    for (int field = 0; field < 3; ++field) {
      const std::string_view bytes = reader.LengthPrefixedField();
      require(bytes.size() <= ravlin::protocol::kMaxFieldBytes, "a field holds at most 127 bytes");
    }
  } else {
    ravlin::DispatchCommand(agent.context, agent.socket, to, datagram);
  }
  agent.Drain();
  require(ravlin::AgentLog::OneLine(datagram).find_first_of("\r\n") == std::string::npos, "a log message is one line");
  CheckMailerFile(agent.context.File(ravlin::protocol::kMailerIniName));
  CheckRulesFile(rules);
  return 0;
}
