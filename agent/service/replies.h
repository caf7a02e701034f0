#pragma once
// The agent's replies: sending one datagram with the protocol's rules, the identity reply, and
// the upload of the device data file.
#include <optional>
#include <string>
#include <string_view>

#include "agent_context.h"
#include "platform/udp.h"

namespace ravlin {

// Sends one datagram to `to`; a failure is logged as "Socket Error = %d". True when sent.
bool SendReply(AgentContext& context, const platform::net::UdpSocket& socket, const platform::net::SocketAddress& to,
               std::string_view bytes);

// The fields of an identity reply in their order.
struct IdentityFields {
  std::string host_name;
  std::string address;
  std::string location;
  std::string contact;
  std::string mac_address;
};

// Gathers the fields (the address chosen against `reference`); nullopt when the host name cannot
// be had.
std::optional<IdentityFields> GatherIdentity(AgentContext& context, const std::string& reference);
// keyword, six length-prefixed fields (host name, address, location, contact, MAC address,
// version) and one NUL. Each length byte is the low 8 bits of its text's length.
std::string BuildIdentityReply(std::string_view keyword, const IdentityFields& fields);

// "ZAGENTADD:" and "ZAREFRESH:": the reply goes back to the request's sender from the command
// socket. Nothing is sent when the host name cannot be had.
void SendIdentityReply(AgentContext& context, const platform::net::UdpSocket& socket,
                       const platform::net::SocketAddress& to, std::string_view keyword);

// "ZAGENTGET:": the data file read as text (CR LF becomes LF) in datagrams of at most
// kUploadDatagramBytes, or the single "\n" when there is no file.
void SendDataFile(AgentContext& context, const platform::net::UdpSocket& socket, const platform::net::SocketAddress& to);

}  // namespace ravlin
