// Reading the mailer's settings (see mailer_settings.h).
#include "mailer_settings.h"

#include "text_fields.h"

namespace dovrin {
namespace {

using namespace zentari::mailer_entry;

std::string text(const zentari::CMailerIni& ini, int entry, int n = 0) {
  std::string out;
  ini.ReadString(entry, out, n);
  return out;
}
bool on(const zentari::CMailerIni& ini, int entry, int n = 0) {
  int flag = 0;
  ini.ReadBool(entry, flag, n);
  return flag == 1;
}
int number(const zentari::CMailerIni& ini, int entry, int n = 0) {
  int value = 0;
  ini.ReadInt(entry, value, n);
  return value;
}

}  // namespace

std::vector<std::string> SplitRecipients(const std::string& setting) {
  std::vector<std::string> recipients;
  if (setting.find(';') != std::string::npos) recipients = split(setting, ';');
  else if (!setting.empty()) recipients.push_back(setting);
  // "a@x; b@y" is how people write lists: blanks around an address are not part of it.
  for (std::string& recipient : recipients) {
    const auto first = recipient.find_first_not_of(" \t");
    const auto last = recipient.find_last_not_of(" \t");
    recipient = first == std::string::npos ? std::string() : recipient.substr(first, last - first + 1);
  }
  return recipients;
}

NotificationSettings ReadNotificationSettings(const zentari::CMailerIni& ini) {
  NotificationSettings s;
  s.on = on(ini, kNotification);
  s.recipients = SplitRecipients(text(ini, kNotificationEmailAddress));
  s.subject = text(ini, kNotificationSubject);
  s.resolved_mails = on(ini, kResolvedEmail);
  s.resolved_subject = text(ini, kResolvedEmailSubject);
  s.ignore_sleep = on(ini, kIgnoreSleepMessage);
  s.serial_in_subject = on(ini, kSerialAddSubject);
  s.replace_count_check = on(ini, kReplaceCountCheck);
  for (int type = 0; type < kGroupCount; ++type) {
    const std::size_t i = static_cast<std::size_t>(type);
    s.send[i] = on(ini, kEmailSend, type);
    s.delay_hours[i] = number(ini, kEmailDelay, type);
    s.once[i] = on(ini, kEmailSendOnce, type);
  }
  return s;
}

ReportSettings ReadReportSettings(const zentari::CMailerIni& ini) {
  ReportSettings s;
  s.on = on(ini, kEmailReport);
  s.recipients = SplitRecipients(text(ini, kReportEmailAddress));
  s.subject = text(ini, kReportSubject);
  s.xml = text(ini, kReportFormat) == "XML";
  s.file_base = text(ini, kReportFilename);
  s.separator = text(ini, kColumn);
  return s;
}

SmtpAccount ReadSmtpAccount(const zentari::CMailerIni& ini) {
  SmtpAccount a;
  a.server = text(ini, kSmtpServerAddress).substr(0, kMaxServerChars);
  const int port = number(ini, kSmtpServerPortNumber);
  a.port = port >= 1 && port <= 65535 ? port : 25;
  a.auth_type = number(ini, kAuthType) == 1 ? 1 : 0;
  a.ntlm = number(ini, kUseNtlm) == 1;
  const std::string stored_user = text(ini, kUserName);
  const std::string stored_password = text(ini, kPassWord);
  if (!stored_user.empty()) ini.DecryptCredential(stored_user, zentari::kUserNameCredentialKey, a.user);
  if (!stored_password.empty()) ini.DecryptCredential(stored_password, zentari::kPassWordCredentialKey, a.password);
  a.domain = text(ini, kDomainName);
  const int encryption = number(ini, kEncryptionType);
  a.encryption = encryption >= 0 && encryption <= 2 ? encryption : 0;
  a.use_certificate = number(ini, kUseCertificate) == 1;
  a.sender = text(ini, kFromAddress);
  return a;
}

}  // namespace dovrin
