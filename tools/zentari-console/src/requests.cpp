// Request builders and reply readers of the console.
#include "requests.h"

#include <cstdio>

namespace console {
namespace {


// A failed request has empty bytes and carries only the message.
Request Fail(std::string error) { return Request{{}, std::move(error)}; }

// Appends a length-prefixed field; false when it does not fit a length byte.
bool AppendField(std::string& out, std::string_view text) {
  // The length travels in one byte ahead of the text. For example, "abc" becomes the byte 3
  // followed by abc, and empty text appends a single zero byte.
  if (text.size() > kMaxFieldBytes) return false;
  out += static_cast<char>(text.size());
  out += text;
  return true;
}

// The view has length 2 so the NUL is included. A plain " \0" literal would stop at the blank.
bool HasBlankOrNul(std::string_view text) { return text.find_first_of(std::string_view(" \0", 2)) != std::string_view::npos; }

// Writes each pattern as a length-prefixed field, then one closing NUL. With no patterns, the list
// is that single NUL byte. Errors are written into the caller's string.
std::optional<std::string> ScheduleList(const std::vector<std::string>& patterns, std::string& error) {
  std::string list;
  for (const std::string& pattern : patterns) {
    if (pattern.empty() || !AppendField(list, pattern)) {
      error = "schedule pattern \"" + pattern + "\" is empty or longer than " + std::to_string(kMaxFieldBytes) + " bytes";
      return std::nullopt;
    }
  }
  list += '\0';
  return list;
}

// Each tag and value are joined with no separator. Since every tag begins with '[', a value
// containing '[' could read as a further tag. A value that is empty leaves the tag alone.
Request Tagged(std::string_view keyword, const std::string& target, const TaggedValues& values) {
  Request request{std::string(keyword), {}};
  if (!AppendField(request.bytes, target)) return Fail("target text longer than 127 bytes");
  for (const auto& [tag, value] : values) {
    if (value.find('[') != std::string::npos) return Fail("value of " + tag + " may not contain \"[\"");
    if (value.find('\0') != std::string::npos) return Fail("value of " + tag + " may not contain a NUL");
    request.bytes += tag + value;
  }
  return request;
}

}  // namespace

// The keyword alone, with no fields. This builder never fails.
Request SimpleRequest(std::string_view keyword) { return Request{std::string(keyword), {}}; }

// The name is appended raw, without a length byte, after a 1 to 255 character check.
Request DiscoverRequest(const std::string& server_name) {
  if (server_name.empty() || server_name.size() > 255) return Fail("server name must hold 1 to 255 characters");
  return Request{"ZAGENTDISCOVER:" + server_name, {}};
}

Request ScheduleSetRequest(const std::string& target, const std::vector<std::string>& patterns) {
  Request request{"ZAGENTSCSET:", {}};
  if (!AppendField(request.bytes, target)) return Fail("target text longer than 127 bytes");
  const auto list = ScheduleList(patterns, request.error);
  // On a bad pattern, the request returns with error set by ScheduleList, and its bytes hold only
  // the keyword and target so far.
  if (!list) return request;
  request.bytes += *list;
  return request;
}

Request AddressSetRequest(const std::string& target, const std::string& server, const std::string& port) {
  Request request{"ZAGENTSET:", {}};
  // An empty port is allowed and becomes a zero-length field.
  if (!port.empty() && port.find_first_not_of("0123456789") != std::string::npos) return Fail("port must be decimal digits");
  if (!AppendField(request.bytes, target) || !AppendField(request.bytes, server) || !AppendField(request.bytes, port)) {
    return Fail("a field is longer than 127 bytes");
  }
  return request;
}

// The layout is: target field, then 'n' or 'f', then three-digit length plus address, three-digit
// length plus server, five-digit port, five zeros, four-digit schedule length, "0", and the
// schedule list. For example, address "a@b" becomes "003a@b". The 999 and 99999 limits keep every
// number within its width.
Request ParametersSetRequest(const std::string& target, const MailParameters& mail, const std::vector<std::string>& patterns) {
  Request request{"ZAGENTSETALL:", {}};
  if (!AppendField(request.bytes, target)) return Fail("target text longer than 127 bytes");
  if (HasBlankOrNul(mail.mail_address) || HasBlankOrNul(mail.smtp_server)) {
    return Fail("mail address and SMTP server may not contain blanks");
  }
  if (mail.mail_address.size() > 999 || mail.smtp_server.size() > 999) return Fail("mail address or server too long");
  if (mail.smtp_port < 0 || mail.smtp_port > 99999) return Fail("SMTP port must be 0 to 99999");
  const auto list = ScheduleList(patterns, request.error);
  if (!list) return request;
  char number[16];
  request.bytes += mail.notification ? 'n' : 'f';
  std::snprintf(number, sizeof number, "%03zu", mail.mail_address.size());
  request.bytes += number + mail.mail_address;
  std::snprintf(number, sizeof number, "%03zu", mail.smtp_server.size());
  request.bytes += number + mail.smtp_server;
  std::snprintf(number, sizeof number, "%05d", mail.smtp_port);
  request.bytes += number;
  request.bytes += "00000";  // not read by the agent
  std::snprintf(number, sizeof number, "%04zu", list->size() > 9999 ? 9999 : list->size());
  request.bytes += number;
  request.bytes += "0";  // not read by the agent
  request.bytes += *list;
  return request;
}

// The layout is: target field, "000", two flag digits, "0000", then seven characters per rule,
// namely a send digit, a five-digit delay and a once digit. For example, send on, delay 120, once
// off becomes "1001200".
Request NotificationSetRequest(const std::string& target, const NotificationSettings& settings) {
  Request request{"ZANOTIFICATIONSET:", {}};
  if (!AppendField(request.bytes, target)) return Fail("target text longer than 127 bytes");
  request.bytes += "000";
  request.bytes += settings.resolved_mail ? '1' : '0';
  request.bytes += settings.ignore_sleep ? '1' : '0';
  request.bytes += "0000";  // one unread character and an empty count
  for (const ErrorTypeRule& rule : settings.rules) {
    // Checked per rule. One delay out of range fails the whole request.
    if (rule.delay < 0 || rule.delay > static_cast<int>(kMaxDelayValue)) return Fail("delays must be 0 to 99999");
    char record[16];
    std::snprintf(record, sizeof record, "%c%05d%c", rule.send ? '1' : '0', rule.delay, rule.send_once ? '1' : '0');
    request.bytes += record;
  }
  return request;
}

Request SmtpSecuritySetRequest(const std::string& target, const TaggedValues& values) {
  return Tagged("ZASMTPSECURITYSET:", target, values);
}

Request ReportSetRequest(const std::string& target, const TaggedValues& values) {
  return Tagged("ZAREPORTSET:", target, values);
}

// After the keyword prefix come exactly six length-prefixed fields, in the order of fields. A
// missing length byte or a truncated field gives nullopt, and bytes after the sixth field are
// ignored.
std::optional<Identity> ParseIdentityReply(std::string_view reply, std::string_view keyword) {
  if (reply.substr(0, keyword.size()) != keyword) return std::nullopt;
  Identity identity;
  identity.keyword = std::string(keyword);
  std::size_t pos = keyword.size();
  std::string* fields[] = {&identity.host_name, &identity.address, &identity.location,
                           &identity.contact, &identity.mac_address, &identity.version};
  for (std::string* field : fields) {
    if (pos >= reply.size()) return std::nullopt;
    const auto length = static_cast<unsigned char>(reply[pos++]);
    // pos is below reply.size() here, so the subtraction cannot wrap.
    if (length > reply.size() - pos) return std::nullopt;
    *field = std::string(reply.substr(pos, length));
    pos += length;
  }
  return identity;
}

std::string DescribeIdentity(const Identity& identity) {
  auto line = [](const char* name, const std::string& value) {
    std::string printable;
    // Control characters and DEL print as '?'. Bytes of 0x80 and above are kept as they are.
    for (const char c : value) printable += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return std::string("  ") + name + printable + "\n";
  };
  return line("host name    ", identity.host_name) + line("address      ", identity.address) +
         line("location     ", identity.location) + line("contact      ", identity.contact) +
         line("MAC address  ", identity.mac_address) + line("version      ", identity.version);
}

// Appends and counts each datagram. One shorter than kUploadDatagramBytes marks the upload
// complete. Returns true while more are expected. Once complete, further datagrams are refused and
// not counted. An upload whose last datagram is full-size stays incomplete until the quiet wait in
// Fetch ends it.
bool UploadAssembler::Add(std::string_view datagram) {
  if (complete_) return false;
  data_ += datagram;
  ++datagrams_;
  if (datagram.size() < kUploadDatagramBytes) complete_ = true;
  return !complete_;
}

}  // namespace console
