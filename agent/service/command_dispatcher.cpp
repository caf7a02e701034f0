// The command table of the agent's command port.
#include "command_dispatcher.h"

#include "config_commands.h"
#include "protocol.h"
#include "replies.h"

namespace ravlin {
namespace {

enum class Command {
  Get, ScheduleSet, AddressSet, ParametersSet, Add, Connect, Refresh, GetInfo, NotificationSet, SmtpSecuritySet,
  ReportSet,
};

// The keyword is matched as a prefix of the datagram. The two lines are written to the agent log
// before and after the handler runs.
struct CommandEntry {
  std::string_view keyword;
  Command command;
  const char* start_line;
  const char* end_line;
};

// In the order the agent tests them; the first keyword the datagram begins with wins.
constexpr CommandEntry kCommands[] = {
    {protocol::kGet, Command::Get, "Ravlin Send LogFile Start", "Ravlin Send LogFile End"},
    {protocol::kScheduleSet, Command::ScheduleSet, "Ravlin Schedule Set Start", "Ravlin Schedule Set End"},
    {protocol::kAddressSet, Command::AddressSet, "Ravlin Address Set Start", "Ravlin Address Set End"},
    {protocol::kParametersSet, Command::ParametersSet, "Ravlin Parameters Set Start", "Ravlin Parameters Set End"},
    {protocol::kAdd, Command::Add, "Ravlin Add List Start", "Ravlin Add List End"},
    {protocol::kConnect, Command::Connect, "Ravlin Connect Test Start", "Ravlin Connect Test End"},
    {protocol::kRefresh, Command::Refresh, "Ravlin Status Refresh Start", "Ravlin Status Refresh End"},
    {protocol::kGetInfo, Command::GetInfo, "Ravlin Get Information Start", "Ravlin Get Information End"},
    {protocol::kNotificationSet, Command::NotificationSet, "Ravlin Notification Set Start",
     "Ravlin Notification Set End"},
    {protocol::kSmtpSecuritySet, Command::SmtpSecuritySet, "Ravlin SMTPSecurity Set Start",
     "Ravlin SMTPSecurity Set End"},
    {protocol::kReportSet, Command::ReportSet, "Ravlin Report Set Start", "Ravlin Report Set End"},
};

}  // namespace

void DispatchCommand(AgentContext& context, platform::net::UdpSocket& command_socket,
                     const platform::net::SocketAddress& sender, std::string_view datagram) {
  if (datagram.empty() || datagram.front() == '\0') return;
  const CommandEntry* entry = nullptr;
  // The first prefix match wins. A keyword that begins another keyword must therefore come after
  // it in kCommands, or the longer one is never reached.
  for (const CommandEntry& candidate : kCommands) {
    // substr stops at the end of the datagram, so a datagram shorter than the keyword simply fails
    // the comparison.
    if (datagram.substr(0, candidate.keyword.size()) == candidate.keyword) {
      entry = &candidate;
      break;
    }
  }
  // An unknown keyword gets a log line but no reply.
  if (entry == nullptr) {
    context.log.Write("Ravlin Get Bad Command");
    return;
  }
  context.log.Write(entry->start_line);
  // The body is everything after the keyword; each handler parses its own fields from it.
  const std::string_view body = datagram.substr(entry->keyword.size());
  // command_socket is captured by reference. After "ZAGENTSET:" has moved a fresh socket into it,
  // the acknowledgement leaves from the newly bound socket.
  auto acknowledge = [&] { SendReply(context, command_socket, sender, protocol::kAcknowledgement); };
  switch (entry->command) {
    // Get, Add and Refresh send their own replies instead of the acknowledgement.
    case Command::Get: SendDataFile(context, command_socket, sender); break;
    case Command::ScheduleSet: HandleScheduleSet(context, body); acknowledge(); break;
    case Command::AddressSet: HandleAddressSet(context, body, command_socket); acknowledge(); break;
    case Command::ParametersSet: HandleParametersSet(context, body); acknowledge(); break;
    case Command::Add: SendIdentityReply(context, command_socket, sender, protocol::kAdd); break;
    // Connect only tests whether the agent answers.
    case Command::Connect: acknowledge(); break;
    case Command::Refresh: SendIdentityReply(context, command_socket, sender, protocol::kRefresh); break;
    case Command::GetInfo:
      // The acknowledgement is sent before the collector is started, and the start waits for
      // nothing, so the reply is not delayed by it.
      acknowledge();
      context.starter.Start(protocol::kCollectCommandLine);
      break;
    case Command::NotificationSet: HandleNotificationSet(context, body); acknowledge(); break;
    case Command::SmtpSecuritySet: HandleSmtpSecuritySet(context, body); acknowledge(); break;
    case Command::ReportSet: HandleReportSet(context, body); acknowledge(); break;
  }
  // The End line is also written when a handler returned early after a format error.
  context.log.Write(entry->end_line);
}

}  // namespace ravlin
