#pragma once
// The mailer's view of the settings file ".\Dovrin.ini": the notification settings, the report
// settings and the SMTP account, each read once when a run is prepared.
#include <array>
#include <string>
#include <vector>

#include "common/mailer_ini.h"
#include "device_records.h"

namespace dovrin {

inline constexpr std::size_t kMaxServerChars = 255;

struct NotificationSettings {
  bool on = false;
  std::vector<std::string> recipients;
  std::string subject;
  bool resolved_mails = false;
  std::string resolved_subject;
  bool ignore_sleep = false;
  bool serial_in_subject = false;
  bool replace_count_check = false;
  // Per group g = 1 to 15 at index g - 1.
  std::array<bool, kGroupCount> send{};
  std::array<int, kGroupCount> delay_hours{};
  std::array<bool, kGroupCount> once{};

  bool Send(int g) const { return g >= 1 && g <= kGroupCount && send[static_cast<std::size_t>(g - 1)]; }
  int Delay(int g) const { return g >= 1 && g <= kGroupCount ? delay_hours[static_cast<std::size_t>(g - 1)] : 0; }
  bool Once(int g) const { return g >= 1 && g <= kGroupCount && once[static_cast<std::size_t>(g - 1)]; }
};

struct ReportSettings {
  bool on = false;
  std::vector<std::string> recipients;
  std::string subject;
  bool xml = false;
  std::string file_base;
  std::string separator;
};

struct SmtpAccount {
  std::string server;
  int port = 25;
  int auth_type = 0;  // 1 SMTP-AUTH
  bool ntlm = false;
  std::string user;
  std::string password;
  std::string domain;
  int encryption = 0;  // 0 none, 1 SSL, 2 STARTTLS
  bool use_certificate = false;
  std::string sender;
};

// A recipient setting: cut at every ";" when it holds one (empty pieces included), else one
// recipient (an empty setting gives none).
std::vector<std::string> SplitRecipients(const std::string& setting);

NotificationSettings ReadNotificationSettings(const zentari::CMailerIni& ini);
ReportSettings ReadReportSettings(const zentari::CMailerIni& ini);
// Credentials are decrypted through the crypto library; they stay empty when it cannot run.
SmtpAccount ReadSmtpAccount(const zentari::CMailerIni& ini);

}  // namespace dovrin
