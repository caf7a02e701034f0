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
#include <string_view>

#include "agent_context.h"
#include "datagram_reader.h"
#include "platform/udp.h"

namespace ravlin {

void HandleScheduleSet(AgentContext& context, std::string_view body);
// Rebinding may replace `command_socket`; when the new port cannot be bound the old socket stays.
void HandleAddressSet(AgentContext& context, std::string_view body, platform::net::UdpSocket& command_socket);
void HandleParametersSet(AgentContext& context, std::string_view body);
void HandleNotificationSet(AgentContext& context, std::string_view body);
void HandleSmtpSecuritySet(AgentContext& context, std::string_view body);
void HandleReportSet(AgentContext& context, std::string_view body);

// The schedule list from the reader's position: length-prefixed patterns up to a length byte 0
// (or a length above 127, or the end). Rewrites the rules file and asks the scheduler to reload.
void RunScheduleSet(AgentContext& context, DatagramReader& list);

}  // namespace ravlin
