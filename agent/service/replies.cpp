// Identity replies and the data upload.
#include "replies.h"

#include "platform/fs.h"
#include "protocol.h"

namespace ravlin {

// A short count resends the remainder: a 2048-byte block of which 1000 bytes went is followed by a
// send of the last 1048.
bool SendReply(AgentContext& context, const platform::net::UdpSocket& socket, const platform::net::SocketAddress& to,
               std::string_view bytes) {
  // A datagram goes whole or not at all; a short count would be sent again from where it ended.
  while (true) {
    const auto sent = socket.send_to(bytes.data(), bytes.size(), to);
    if (!sent) {
      // The log names the failure by its kind; stderr says what it was.
      context.log.Writef(kLogLineChars, "Socket Error = %d", static_cast<int>(sent.status().code()));
      std::fprintf(stderr, "RavlinSvc: %s\n", sent.status().message().c_str());
      return false;
    }
    // An empty reply counts as sent after one send_to of 0 bytes.
    if (*sent >= bytes.size()) return true;
    bytes.remove_prefix(*sent);
  }
}

std::optional<IdentityFields> GatherIdentity(AgentContext& context, const std::string& reference) {
  IdentityFields fields;
  if (!context.identity.HostName(fields.host_name)) return std::nullopt;
  // The host name is cut to kHostNameChars before any other field is gathered.
  if (fields.host_name.size() > kHostNameChars) fields.host_name.resize(kHostNameChars);
  fields.address = context.identity.Address(reference);
  context.settings.ReadString("Location", protocol::kWorkBufferChars + 1, fields.location);
  context.settings.ReadString("Contact", protocol::kWorkBufferChars + 1, fields.contact);
  fields.mac_address = context.identity.MacAddress();
  return fields;
}

std::string BuildIdentityReply(std::string_view keyword, const IdentityFields& fields) {
  std::string reply(keyword);
  auto append = [&](std::string_view text) {
    // Each text is cut to 255 characters so its length fits the single length byte. A
    // 300-character location goes out as 255 characters with the length byte 0xFF.
    text = text.substr(0, protocol::kWorkBufferChars);
    reply += static_cast<char>(text.size() & 0xFF);
    reply += text;
  };
  append(fields.host_name);
  append(fields.address);
  append(fields.location);
  append(fields.contact);
  append(fields.mac_address);
  append(protocol::kAgentVersion);
  reply += '\0';
  return reply;
}

void SendIdentityReply(AgentContext& context, const platform::net::UdpSocket& socket,
                       const platform::net::SocketAddress& to, std::string_view keyword) {
  // The address field is chosen against the requester's own address.
  const auto fields = GatherIdentity(context, to.dotted());
  if (!fields) return;
  context.log.Writef(kLogLineChars, "Ravlin Send from %s", fields->host_name.c_str());
  SendReply(context, socket, to, BuildIdentityReply(keyword, *fields));
}

void SendDataFile(AgentContext& context, const platform::net::UdpSocket& socket, const platform::net::SocketAddress& to) {
  const auto bytes = platform::fs::read_file(context.File(protocol::kDataFileName));
  if (!bytes) {
    // A missing or unreadable file gets the single "\n" reply before the failure is logged.
    SendReply(context, socket, to, protocol::kNoDataFile);
    context.log.Write("open Log file failed!!");
    return;
  }
  context.log.Write("send Log file start");
  const std::string text = platform::fs::text_from_disk(*bytes);
  // Blocks are cut from the converted text. A 5000-character text goes as 2048, 2048 and 904.
  for (std::size_t pos = 0; pos < text.size(); pos += protocol::kUploadDatagramBytes) {
    const std::string_view block = std::string_view(text).substr(pos, protocol::kUploadDatagramBytes);
    if (!SendReply(context, socket, to, block)) break;  // the rest of this upload is dropped
  }
  // "end" is logged also when a failed send cut the upload short.
  context.log.Write("send Log file end");
}

}  // namespace ravlin
