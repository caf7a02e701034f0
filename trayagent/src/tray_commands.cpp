// The tray agent's command port (see tray_commands.h).
#include "tray_commands.h"

#include "agent_settings.h"
#include "command_dispatcher.h"
#include "config_commands.h"
#include "datagram_reader.h"
#include "platform/ini.h"
#include "protocol.h"
#include "replies.h"
#include "tray_command_line.h"
#include "tray_startup.h"

namespace ravlin::tray {
namespace {

constexpr const char* kNotificationSection = "NOTIFICATION";
// The tray agent names the mailer settings file in lower case; names compare without case.
constexpr const char* kTrayMailerIni = "dovrin.ini";

// Keeps "ZAGENTSETALL:"'s values in the registry and, under section NOTIFICATION, in the mailer
// settings file, as the older mailer read them.
class TrayParametersStore : public ParametersStore {
 public:
  // The path of the mailer settings file is resolved once, from the context, when the store is
  // built.
  explicit TrayParametersStore(AgentContext& context)
      : context_(context), ini_(context.File(kTrayMailerIni)) {}
  // Each setter writes the same value twice: once to the registry and once to the NOTIFICATION
  // section of the file.
  void Notification(bool on) override {
    context_.settings.WriteString("Notification", on ? "ON" : "OFF");
    platform::ini::write_string(ini_, kNotificationSection, "Notification", on ? "ON" : "OFF");
  }
  void EmailAddress(const std::string& address) override {
    context_.settings.WriteString("Notification Email Address", address);
    platform::ini::write_string(ini_, kNotificationSection, "Email Address", address);
  }
  void SmtpServer(const std::string& server) override {
    context_.settings.WriteString("SMTP Server Address", server);
    platform::ini::write_string(ini_, kNotificationSection, "SMTP Server Address", server);
  }
  void SmtpPort(int port) override {
    context_.settings.WriteNumber("SMTP Server Port Number", static_cast<std::uint32_t>(port));
    // The file holds the port as text.
    platform::ini::write_string(ini_, kNotificationSection, "SMTP Server Port Number", std::to_string(port));
  }

 private:
  AgentContext& context_;
  std::string ini_;
};

bool HoldsControlCharacter(std::string_view text) {
  for (char c : text) {
    // Unlike the command-line check, this also rejects 0x7f.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// "ZAGENTSET:": the server field (unless it is "0") and the port field, the port without a range
// check. True when a port was stored.
bool StoreAddressSet(AgentContext& context, std::string_view body) {
  // The body holds three length-prefixed fields in order: the target, which is read and dropped,
  // then the server and the port.
  DatagramReader reader(body);
  reader.LengthPrefixedField();  // target
  const std::string server(AsCText(reader.LengthPrefixedField()));
  const std::string port(AsCText(reader.LengthPrefixedField()));
  // "0" leaves the stored server as it is. A server with a control character is logged and not
  // stored.
  if (server != "0") {
    if (HoldsControlCharacter(server)) {
      context.log.Write("Value refused for Server IP Address: control character");
    } else {
      context.settings.WriteString("Server IP Address", server.substr(0, kMaxValueChars));
    }
  }
  // Without a port, nothing more is stored and false is returned, so no restart follows.
  if (port.empty()) return false;
  // Stores LeadingNumber's result cast to an unsigned 32-bit number.
  context.settings.WriteNumber("Port Number", static_cast<std::uint32_t>(LeadingNumber(port)));
  return true;
}

// Whether the sender is the server the tray agent knows (any sender when none is set).
bool KnownSender(AgentContext& context, const Resolver& resolve, const platform::net::SocketAddress& sender) {
  // With no server stored, every sender is served. Otherwise only the first resolved address is
  // compared with the sender's dotted form, so a name that does not resolve refuses everyone.
  std::string known;
  context.settings.ReadString("Server IP Address", kSettingBufferSize, known);
  if (known.empty()) return true;
  const std::vector<std::string> addresses = resolve(known);
  return !addresses.empty() && addresses.front() == sender.dotted();
}

bool IsOneOf(std::string_view datagram, std::initializer_list<std::string_view> keywords) {
  for (std::string_view keyword : keywords) {
    // Matches the keyword as a prefix of the datagram.
    if (datagram.substr(0, keyword.size()) == keyword) return true;
  }
  return false;
}

}  // namespace

TrayDispatch DispatchTrayCommand(AgentContext& context, const Resolver& resolve,
                                 const platform::net::UdpSocket& socket, const platform::net::SocketAddress& sender,
                                 std::string_view datagram) {
  // An empty datagram or one starting with NUL is dropped before the sender check, with no log
  // line.
  if (datagram.empty() || datagram.front() == '\0') return TrayDispatch::Ignored;
  // An unknown sender gets no reply, only a log line.
  if (!KnownSender(context, resolve, sender)) {
    context.log.Write("Ravlin don't know this Zentari Server");
    return TrayDispatch::Refused;
  }
  const auto lines = CommandLogLinesFor(datagram);
  // Datagrams with no log lines, and the three newer mail commands, are logged as bad commands and
  // get no reply.
  if (!lines || IsOneOf(datagram, {protocol::kNotificationSet, protocol::kSmtpSecuritySet, protocol::kReportSet})) {
    context.log.Write("Ravlin Get Bad Command");
    return TrayDispatch::Ignored;
  }
  // Each served command is bracketed by its start and end log lines. A command that has log lines
  // but matches no branch below still gets both lines and returns Served.
  context.log.Write(lines->start);
  // Both lambdas capture by reference and are used only during this call.
  auto acknowledge = [&] { SendReply(context, socket, sender, protocol::kAcknowledgement); };
  auto body = [&](std::string_view keyword) { return datagram.substr(keyword.size()); };
  TrayDispatch result = TrayDispatch::Served;
  if (IsOneOf(datagram, {protocol::kGet})) {
    SendDataFile(context, socket, sender);
  } else if (IsOneOf(datagram, {protocol::kScheduleSet})) {
    HandleScheduleSet(context, body(protocol::kScheduleSet), NotificationRule::Left);
    acknowledge();
  } else if (IsOneOf(datagram, {protocol::kAddressSet})) {
    // The caller receives PortChanged and restarts the receive thread, so the acknowledgement
    // below still goes out on the current socket.
    if (StoreAddressSet(context, body(protocol::kAddressSet))) result = TrayDispatch::PortChanged;
    acknowledge();  // from the old port
  } else if (IsOneOf(datagram, {protocol::kParametersSet})) {
    TrayParametersStore store(context);
    // The store lives only for this call and writes each value to both the registry and the mailer
    // file.
    HandleParametersSet(context, body(protocol::kParametersSet), store, NotificationRule::Left);
    acknowledge();
  } else if (IsOneOf(datagram, {protocol::kAdd})) {
    SendIdentityReply(context, socket, sender, protocol::kAdd, kTrayIdentityVersion);
  } else if (IsOneOf(datagram, {protocol::kConnect})) {
    acknowledge();
  } else if (IsOneOf(datagram, {protocol::kRefresh})) {
    SendIdentityReply(context, socket, sender, protocol::kRefresh, kTrayIdentityVersion);
  } else if (IsOneOf(datagram, {protocol::kGetInfo})) {
    acknowledge();
    // The acknowledgement is sent before the collection program starts.
    context.starter.Start(protocol::kCollectCommandLine);
  }
  context.log.Write(lines->end);
  return result;
}

}  // namespace ravlin::tray
