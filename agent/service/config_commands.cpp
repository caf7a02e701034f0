// The configuration commands' handlers.
#include "config_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/mailer_ini.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "protocol.h"
#include "rules_rewrite.h"

namespace ravlin {
namespace {

using namespace zentari::mailer_entry;

std::string Text(std::string_view bytes) { return std::string(AsCText(bytes)); }

// A value that would read back as something else, or end its line early, is not stored.
bool HoldsControlCharacter(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // These are the same bytes that AgentLog::OneLine escapes: everything below 0x20 except tab,
    // plus DEL.
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) return true;
  }
  return false;
}

// Writes a text entry of the mailer settings file unless it is refused (see the header).
void WriteText(AgentContext& context, const zentari::CMailerIni& ini, int entry, std::string_view value, int n = 0) {
  // The value is cut to the work buffer before the check, so only the part that would be stored is
  // tested.
  std::string text(value.substr(0, protocol::kWorkBufferChars));
  if (HoldsControlCharacter(text)) {
    // Nothing is written for a refused value; the file keeps its previous entry.
    context.log.Writef(kLogLineChars, "Value refused for %s: control character", zentari::CMailerIni::KeyName(entry, n).c_str());
    return;
  }
  ini.WriteString(entry, text, n);
}

// One fixed-width field of "ZAGENTSETALL:": false at the first blank or NUL.
bool ReadFixedField(DatagramReader& reader, std::size_t width, std::string& out) {
  // Exactly `width` characters are consumed. Characters past kWorkBufferChars are read but not
  // kept, so the reader stays at the start of the next field.
  out.clear();
  for (std::size_t i = 0; i < width; ++i) {
    const char c = reader.Next();
    // A blank is an error anywhere in the field, so numeric fields must be zero-padded: " 12"
    // fails where "012" passes.
    if (c == ' ' || c == '\0') return false;
    if (out.size() < protocol::kWorkBufferChars) out += c;
  }
  return true;
}

// Leading decimal digits only, held at the 32-bit range.
std::uint32_t LeadingDigits(std::string_view text) {
  // Reading stops at the first non-digit: "8080x" gives 8080, and "" gives 0.
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Clamping at each step keeps the 64-bit value from overflowing: "99999999999" gives
    // 4294967295.
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  return static_cast<std::uint32_t>(value);
}

std::string StripLeadingZeros(std::string_view digits) {
  std::size_t i = 0;
  while (i < digits.size() && digits[i] == '0') ++i;
  // "007" gives "7". All zeros, or no digits at all, give "0".
  return i == digits.size() ? "0" : std::string(digits.substr(i));
}

}  // namespace

void RunScheduleSet(AgentContext& context, DatagramReader& list) {
  std::vector<std::string> patterns;
  while (true) {
    // Each entry is a length byte followed by that many bytes. A length of zero or less ends the
    // list.
    const int length = list.LengthByte();
    if (length <= 0) break;
    // substr stops at the end of the data, so a length past the end takes only the bytes that are
    // left.
    const std::string_view bytes = list.Rest().substr(0, static_cast<std::size_t>(length));
    list.Skip(static_cast<std::size_t>(length));
    const std::string entry = Text(bytes);
    // A refused entry is logged and dropped, and the remaining entries still apply.
    if (!IsAcceptableTimePattern(entry)) {
      context.log.Writef(kLogLineChars, "Schedule entry refused(%s)", entry.c_str());
      continue;
    }
    patterns.push_back(entry);
  }

  const std::string rules_path = context.File(protocol::kRulesFileName);
  bool rewritten = false;
  // The rewrite runs under the lock every writer of the folder's INI files takes (the settings
  // program edits the same file through it); the document the transaction reads is not used,
  // because the rules file is rewritten line by line, and is never written back by it.
  platform::ini::transact(rules_path, [&](platform::ini::Document&) {
    const auto old_bytes = platform::fs::read_file(rules_path);
    if (!old_bytes) return false;  // no rules file: nothing changes and the scheduler is not told
    const std::string new_text = RewriteRulesText(platform::fs::text_from_disk(*old_bytes), patterns);
    // The new file is complete in the temporary file before it replaces the rules file, so a
    // reader never sees half of it.
    const std::string temp_path = context.File(protocol::kRulesTempFileName);
    if (!platform::fs::write_file_atomic(temp_path, platform::fs::text_to_disk(new_text))) return false;
    if (!platform::fs::rename_file(temp_path, rules_path)) {
      // After a failed rename, the temporary file is removed and the rules file is left as it was.
      platform::fs::remove_file(temp_path);
      return false;
    }
    // The flag is set only after the rename succeeds, so the scheduler is told only about a rules
    // file that was really replaced.
    rewritten = true;
    return false;
  });
  if (!rewritten) return;
  // The reload starts after transact has returned, that is, outside the lock.
  context.starter.Start(protocol::kSchedulerReloadCommandLine);
}

void HandleScheduleSet(AgentContext& context, std::string_view body) {
  DatagramReader reader(body);
  reader.LengthPrefixedField();  // the target field, unread
  RunScheduleSet(context, reader);
}

void HandleAddressSet(AgentContext& context, std::string_view body, platform::net::UdpSocket& command_socket) {
  DatagramReader reader(body);
  reader.LengthPrefixedField();  // target
  reader.LengthPrefixedField();  // the server's address: not used by this agent
  const std::string port_text = Text(reader.LengthPrefixedField());
  // An empty port field leaves both the stored port and the socket unchanged.
  if (port_text.empty()) return;

  std::uint32_t previous_port = 0;
  // The old value is kept so it can be put back if the new port cannot be bound.
  const bool had_port = context.settings.ReadNumber("Port Number", previous_port);
  // Non-digits count as nothing, so "abc" stores 0.
  context.settings.WriteNumber("Port Number", LeadingDigits(port_text));

  auto fresh = platform::net::UdpSocket::create();
  if (!fresh) {
    context.log.Write("Restart Socket Failed!!");
    return;
  }
  std::uint32_t port = 0;
  // The bind uses the value read back from the key, not the text that was received.
  if (!context.settings.ReadNumber("Port Number", port)) {
    context.log.Write("RegRead Failed!!");
    return;
  }
  // Only the low 16 bits are used: a stored 70000 binds port 4464.
  const auto port16 = static_cast<std::uint16_t>(port & 0xFFFF);
  if (!fresh->bind(port16)) {
    context.log.Writef(kLogLineChars, "bind sock1 failed(%s:%d)", platform::net::kAnyAddressText, port16);
    // The agent keeps listening where it did, and the stored port stays one it can bind at its
    // next start.
    if (had_port) context.settings.WriteNumber("Port Number", previous_port);
    return;
  }
  // The old socket is replaced in place, so the receive loop goes on with the newly bound one.
  command_socket = std::move(*fresh);
}

void HandleParametersSet(AgentContext& context, std::string_view body) {
  DatagramReader reader(body);
  reader.LengthPrefixedField();  // target
  // The whole remaining body is logged before parsing, cut to kParametersLogLineChars.
  context.log.Writef(kParametersLogLineChars, "Set Parameter(%s)", Text(reader.Rest()).c_str());
  const zentari::CMailerIni ini(context.File(protocol::kMailerIniName));

  // Only an 'n' turns notification on. Any other byte, including one read past the end, turns it
  // off.
  const bool notification = reader.Next() == 'n';
  ini.WriteBool(kNotification, notification ? 1 : 0);
  context.log.Write(notification ? "E-mail Notification ON" : "E-mail Notification OFF");

  std::string field;
  // Each format error returns at once. Entries written before it stay written, and the schedule is
  // left untouched.
  if (!ReadFixedField(reader, 3, field)) return context.log.Write("Parameter format error(-no mail length)");
  const int mail_length = LeadingNumber(field);
  std::string address;
  // A length of zero or less skips the address field and stores an empty address.
  if (mail_length > 0 && !ReadFixedField(reader, static_cast<std::size_t>(mail_length), address)) {
    return context.log.Write("Parameter format error(-no email)");
  }
  WriteText(context, ini, kNotificationEmailAddress, address);
  context.log.Writef(kParametersLogLineChars, "Email Notification Address(%s)", address.c_str());

  if (!ReadFixedField(reader, 3, field)) return context.log.Write("Parameter format error(-no server length)");
  const int server_length = LeadingNumber(field);
  std::string server;
  if (server_length > 0 && !ReadFixedField(reader, static_cast<std::size_t>(server_length), server)) {
    return context.log.Write("Parameter format error(-no server)");
  }
  WriteText(context, ini, kSmtpServerAddress, server);
  context.log.Writef(kParametersLogLineChars, "SMTP Server Address(%s)", server.c_str());

  if (!ReadFixedField(reader, 5, field)) return context.log.Write("Parameter format error(-no smtp port)");
  int smtp_port = LeadingNumber(field);
  // A zero or out-of-range port falls back to 25: "70000" is stored as 25.
  if (smtp_port <= 0 || smtp_port > 65535) smtp_port = 25;
  context.log.Writef(kParametersLogLineChars, "SMTP Port Change(%d)", smtp_port);
  ini.WriteInt(kSmtpServerPortNumber, smtp_port);

  // The five characters after the port are skipped unread. The four-character schedule length only
  // has to be present; its value is not used, and one more character is skipped before the list.
  reader.Skip(5);
  if (!ReadFixedField(reader, 4, field)) return context.log.Write("Parameter format error(-no schedule length)");
  reader.Skip(1);
  RunScheduleSet(context, reader);
}

void HandleNotificationSet(AgentContext& context, std::string_view body) {
  DatagramReader reader(body);
  reader.LengthPrefixedField();  // target
  context.log.Writef(kNotificationLogLineChars, "Notification Params(%s)", Text(reader.Rest()).c_str());
  const zentari::CMailerIni ini(context.File(protocol::kMailerIniName));

  // After three skipped characters come two flags, where only '0' means off.
  reader.Skip(3);
  const char resolved = reader.Next();
  const char ignore_sleep = reader.Next();
  ini.WriteBool(kResolvedEmail, resolved != '0' ? 1 : 0);
  ini.WriteBool(kIgnoreSleepMessage, ignore_sleep != '0' ? 1 : 0);
  reader.Skip(1);
  std::string count_text;
  for (int i = 0; i < 3; ++i) count_text += reader.Next();
  // That many bytes are skipped after the three-character count; a count of zero or less skips
  // nothing.
  const int count = LeadingNumber(AsCText(count_text));
  if (count > 0) reader.Skip(static_cast<std::size_t>(count));

  constexpr int kErrorTypes = 15;
  // Fifteen groups of seven bytes follow: a send flag, a five-character delay and a send-once
  // flag. Each group goes to entry n; for example, delay "00030" is stored as "30".
  for (int n = 0; n < kErrorTypes; ++n) {
    const char send = reader.Next();
    std::string delay;
    for (int i = 0; i < 5; ++i) delay += reader.Next();
    const char send_once = reader.Next();
    ini.WriteBool(kEmailSend, send != '0' ? 1 : 0, n);
    WriteText(context, ini, kEmailDelay, StripLeadingZeros(AsCText(delay)), n);
    ini.WriteBool(kEmailSendOnce, send_once != '0' ? 1 : 0, n);
  }
}

void HandleSmtpSecuritySet(AgentContext& context, std::string_view body) {
  DatagramReader reader(body);
  reader.LengthPrefixedField();  // target
  const std::string text = Text(reader.Rest());
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Params(%s)", text.c_str());
  const zentari::CMailerIni ini(context.File(protocol::kMailerIniName));
  auto value = [&](std::string_view tag) { return std::string(TaggedValue(text, tag)); };
  auto number = [&](std::string_view tag) { return LeadingNumber(TaggedValue(text, tag)); };

  // Every setting is written on each command, whatever tags the text carries.
  const int auth_type = number("[AUT]");
  ini.WriteInt(kAuthType, auth_type);
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Params Auth Type\t(%d)", auth_type);
  const std::string user = value("[USER]");
  // Text values pass the control-character check in WriteText; numbers are written directly.
  WriteText(context, ini, kUserName, user);
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Params Auth Username\t(%s)", user.c_str());
  const std::string password = value("[PASS]");
  WriteText(context, ini, kPassWord, password);
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Params SMTP Auth Password\t(%s)", password.c_str());
  const std::string domain = value("[DOM]");
  WriteText(context, ini, kDomainName, domain);
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Params SMTP Domain Name\t(%s)", domain.c_str());
  const int use_ntlm = number("[USENTLM]");
  ini.WriteInt(kUseNtlm, use_ntlm);
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Param suse NTLM\t(%d)", use_ntlm);
  const int encryption = number("[ENC]");
  ini.WriteInt(kEncryptionType, encryption);
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Params SMTPEncryptionIndex\t(%d)", encryption);
  const int certificate = number("[CER]");
  ini.WriteInt(kUseCertificate, certificate);
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Params CER\t(%d)", certificate);
  const std::string from = value("[FRM]");
  WriteText(context, ini, kFromAddress, from);
  context.log.Writef(kSmtpLogLineChars, "SetSmtpSecurity Params FromAddress (%s)", from.c_str());
}

void HandleReportSet(AgentContext& context, std::string_view body) {
  DatagramReader reader(body);
  reader.LengthPrefixedField();  // target
  const std::string text = Text(reader.Rest());
  context.log.Writef(kReportLogLineChars, "SetReport Params(%s)", text.c_str());
  const zentari::CMailerIni ini(context.File(protocol::kMailerIniName));

  const std::string report = std::string(TaggedValue(text, "[REPRT]"));
  // Only exactly "ON" turns reports on; "on", or any other text, turns them off.
  ini.WriteBool(kEmailReport, report == "ON" ? 1 : 0);
  context.log.Writef(kReportLogLineChars, "SetReportParameters report (%s)", report.c_str());
  const std::string format = std::string(TaggedValue(text, "[FORMAT]"));
  WriteText(context, ini, kReportFormat, format);
  context.log.Writef(kReportLogLineChars, "SetReportParameters Format (%s)", format.c_str());
  const std::string recipients = std::string(TaggedValue(text, "[EMAILADDRESS]"));
  WriteText(context, ini, kReportEmailAddress, recipients);
  context.log.Writef(kReportLogLineChars, "SetReportParameters E-mail Address (%s)", recipients.c_str());
}

}  // namespace ravlin
