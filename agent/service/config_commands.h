#pragma once
// The configuration commands: what the server may change remotely (the collection schedule, the
// command port, the mailer's settings) and nothing beyond the entries each command names. Each
// handler gets the datagram from the byte after its keyword; the caller acknowledges afterwards,
// also when a handler stopped part-way.
//
// What is refused, beyond the checks the protocol itself makes:
//  - a schedule entry that is not made of a time pattern's characters (see rules_rewrite.h);
//  - a text value for the mailer settings that holds a control character (it could end the line
//    it is stored in); the entry keeps its old value and the refusal is logged;
//  - text values are cut to kWorkBufferChars characters.
#include <string>
#include <string_view>

#include "agent_context.h"
#include "datagram_reader.h"
#include "platform/udp.h"

namespace ravlin {

// Where "ZAGENTSETALL:" stores the mail values it carries. The agent service keeps them in the
// mailer settings file; the tray agent keeps them in its registry values too.
class ParametersStore {
 public:
  virtual ~ParametersStore() = default;
  virtual void Notification(bool on) = 0;
  // Texts reach the store cut and checked (a value with a control character does not).
  virtual void EmailAddress(const std::string& address) = 0;
  virtual void SmtpServer(const std::string& server) = 0;
  virtual void SmtpPort(int port) = 0;
};

// The agent service's store: the mailer settings file of the agent's folder.
class MailerIniParametersStore : public ParametersStore {
 public:
  explicit MailerIniParametersStore(AgentContext& context);
  void Notification(bool on) override;
  void EmailAddress(const std::string& address) override;
  void SmtpServer(const std::string& server) override;
  void SmtpPort(int port) override;

 private:
  std::string path_;
};

// A schedule set's rules file gets the fixed notification rule, unless the caller is the tray
// agent, whose schedule set leaves it out.
enum class NotificationRule { Included, Left };

void HandleScheduleSet(AgentContext& context, std::string_view body,
                       NotificationRule rule = NotificationRule::Included);
// Rebinding may replace `command_socket`; when the new port cannot be bound the old socket stays.
void HandleAddressSet(AgentContext& context, std::string_view body, platform::net::UdpSocket& command_socket);
void HandleParametersSet(AgentContext& context, std::string_view body);
void HandleParametersSet(AgentContext& context, std::string_view body, ParametersStore& store, NotificationRule rule);
void HandleNotificationSet(AgentContext& context, std::string_view body);
void HandleSmtpSecuritySet(AgentContext& context, std::string_view body);
void HandleReportSet(AgentContext& context, std::string_view body);

// The schedule list from the reader's position: length-prefixed patterns up to a length byte 0
// (or a length above 127, or the end). Rewrites the rules file and asks the scheduler to reload.
void RunScheduleSet(AgentContext& context, DatagramReader& list, NotificationRule rule = NotificationRule::Included);

}  // namespace ravlin
