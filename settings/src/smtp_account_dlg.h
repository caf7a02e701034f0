#pragma once
// CSmtpAccountSettingDlg ("Account Settings"): how the mailer logs on to the SMTP server. The
// settings are tried against the server through the SMTP component before anything is stored;
// only settings that pass are written, user name and password encrypted.
#include <optional>
#include <string>

#include "common/mailer_ini.h"
#include "mail_server_check.h"

namespace zencfg {

inline constexpr int kAccountServerLimit = 64;
inline constexpr int kAccountUserLimit = 32;
inline constexpr int kAccountPasswordLimit = 32;
inline constexpr int kAccountDomainLimit = 15;

enum class AuthChoice { None = 0, SmtpAuth = 1 };
enum class EncryptionChoice { None = 0, Ssl = 1, Tls = 2 };

// The dialog's controls.
struct AccountFields {
  std::string server;
  std::string port;
  AuthChoice auth = AuthChoice::None;
  bool use_ntlm = false;
  std::string user;
  std::string password;
  std::string password_confirm;
  std::string domain;
  EncryptionChoice encryption = EncryptionChoice::None;
  bool verify_certificate = false;
};

// Which controls are enabled.
struct AccountEnables {
  bool auth_group = false;  // the group, its labels, user name, passwords, server, port, NTLM
  bool domain = false;
  bool ok = true;
  bool verify_certificate = false;
};

class AccountView {
 public:
  virtual ~AccountView() = default;
  virtual AccountFields fields() const = 0;
  virtual void show_fields(const AccountFields& fields) = 0;
  virtual void apply_enables(const AccountEnables& enables) = 0;
  virtual void show_message(const std::string& text) = 0;
};

class CSmtpAccountSettingDlg {
 public:
  // server and port come from the main dialog's fields.
  CSmtpAccountSettingDlg(const zentari::CMailerIni& mailer, AccountView& view, std::string server, int port)
      : mailer_(mailer), view_(view), server_(std::move(server)), port_(port) {}

  void open();
  // Live rules: an authentication or encryption radio button, the NTLM box, a password field.
  void on_controls_changed();
  AccountEnables enables(const AccountFields& fields) const;

  enum class OkStep { StayOpen, CloseAsCancel, CheckServer };
  // First half of OK: validation, the record, the change test and the checks of step 4.
  OkStep prepare_ok();
  // The record prepared_ok built for the server check.
  const SmtpAccountRecord& record() const { return record_; }
  // Second half: the server check's result. Shows its message, or writes the settings; true when
  // the dialog closes with OK.
  bool finish_check(int result);

  // The server and port handed back to the main dialog on OK.
  const std::string& server() const { return server_; }
  int port() const { return port_; }

 private:
  const zentari::CMailerIni& mailer_;
  AccountView& view_;
  std::string server_;
  int port_;
  SmtpAccountRecord opened_;  // as read when the dialog opened
  SmtpAccountRecord record_;
  AccountFields checked_fields_;
  // The stored credentials as read, and whether they could not be decrypted.
  std::string stored_user_;
  std::string stored_password_;
  bool user_unreadable_ = false;
  bool password_unreadable_ = false;
};

// The message for a server check result; empty for 0.
std::string check_result_message(int result);

}  // namespace zencfg
