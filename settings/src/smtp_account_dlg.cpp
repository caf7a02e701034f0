// The SMTP account dialog's behaviour.
#include "smtp_account_dlg.h"

#include "dialog_data.h"
#include "registry_values.h"
#include "settings_texts.h"

namespace zencfg {
namespace {

using namespace zentari::mailer_entry;

// This caps how much of the stored domain the dialog opens with. The field's own limit,
// kAccountDomainLimit, is checked separately on OK.
constexpr std::size_t kDomainReadLimit = 255;

// Strips spaces and tabs from both ends. For "  corp\t", first is 2 and the last non-blank is at
// 5, so substr(2, 4) gives "corp". Empty text, or text made only of blanks, gives an empty string.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An entry that ReadInt does not fill reads as 0, which open() shows as no encryption, no
// certificate check and no SMTP-AUTH.
int read_int(const zentari::CMailerIni& mailer, int entry) {
  int value = 0;
  mailer.ReadInt(entry, value);
  return value;
}

}  // namespace

// Maps a server check result to the text shown. For example, 513 falls in 512–515 and gives the
// SMTP access message, while an unlisted value such as 516 gives "Internal Error".
std::string check_result_message(int result) {
  if (result == 0) return {};
  if (result == 80) return "Server does not support the specified encryption type.";
  if (result == 81) return "Failed to verify server certificate.";
  if (result == 256) return "The server does not support SMTP-AUTH.";
  if (result == 257) return "The server does not support the authentication method that is available Zentari.";
  if (result == 258 || result == 259) return "Failed to authenticate.";
  if (result == 260) return "The server does not support APOP authentication.";
  if (result >= 512 && result <= 515) return "Failed to access the SMTP server.";
  if (result >= 768 && result <= 771) return "Failed to access the POP server.";
  return "Internal Error";
}

void CSmtpAccountSettingDlg::open() {
  AccountFields fields;
  fields.server = server_;
  fields.port = std::to_string(port_);

  // opened_ is reset and refilled on each open, so the change test in prepare_ok compares against
  // what this opening read.
  opened_ = {};
  opened_.server = server_;
  opened_.port = port_;
  mailer_.ReadString(kUserName, stored_user_);
  // An empty stored value is not decrypted. A value that fails to decrypt sets user_unreadable_,
  // so finish_check can keep the stored text when the field is left empty.
  if (!stored_user_.empty() &&
      mailer_.DecryptCredential(stored_user_, zentari::kUserNameCredentialKey, opened_.user) != zentari::CredentialResult::Ok) {
    user_unreadable_ = true;
  }
  mailer_.ReadString(kPassWord, stored_password_);
  if (!stored_password_.empty() &&
      mailer_.DecryptCredential(stored_password_, zentari::kPassWordCredentialKey, opened_.password) !=
          zentari::CredentialResult::Ok) {
    password_unreadable_ = true;
  }
  fields.user = opened_.user;
  // Both password fields start with the same text, so an untouched password passes the mismatch
  // check on OK.
  fields.password = fields.password_confirm = opened_.password;

  std::string domain;
  mailer_.ReadString(kDomainName, domain);
  opened_.domain = domain.substr(0, kDomainReadLimit);
  fields.domain = opened_.domain;

  opened_.encryption = read_int(mailer_, kEncryptionType);
  // A stored 1 is SSL and a stored 2 is TLS. Any other value, including 0 from an unread entry,
  // shows as no encryption.
  fields.encryption = opened_.encryption == 1   ? EncryptionChoice::Ssl
                      : opened_.encryption == 2 ? EncryptionChoice::Tls
                                                : EncryptionChoice::None;
  opened_.verify_certificate = read_int(mailer_, kUseCertificate) == 1;
  fields.verify_certificate = opened_.verify_certificate;
  opened_.auth_type = read_int(mailer_, kAuthType);
  opened_.use_ntlm = read_int(mailer_, kUseNtlm) == 1;
  fields.use_ntlm = opened_.use_ntlm;
  fields.auth = opened_.auth_type == 1 ? AuthChoice::SmtpAuth : AuthChoice::None;

  view_.show_fields(fields);
  view_.apply_enables(enables(fields));
}

// The authentication group follows the SMTP-AUTH choice, and the domain needs both that group and
// NTLM. OK is enabled without SMTP-AUTH, or with it once both password fields have text. The
// certificate box needs SSL or TLS.
AccountEnables CSmtpAccountSettingDlg::enables(const AccountFields& fields) const {
  AccountEnables result;
  result.auth_group = fields.auth == AuthChoice::SmtpAuth;
  result.domain = result.auth_group && fields.use_ntlm;
  result.ok = !result.auth_group || (!fields.password.empty() && !fields.password_confirm.empty());
  result.verify_certificate = fields.encryption != EncryptionChoice::None;
  return result;
}

void CSmtpAccountSettingDlg::on_controls_changed() { view_.apply_enables(enables(view_.fields())); }

// Returns StayOpen after showing a message, or CloseAsCancel when nothing differs from what open()
// read. Otherwise it returns CheckServer after keeping the validated fields in checked_fields_,
// which finish_check uses to store the result.
CSmtpAccountSettingDlg::OkStep CSmtpAccountSettingDlg::prepare_ok() {
  const AccountFields fields = view_.fields();
  // 1. The dialog-data checks.
  if (fields.server.size() > static_cast<std::size_t>(kAccountServerLimit)) {
    view_.show_message(length_message(kAccountServerLimit));
    return OkStep::StayOpen;
  }
  const IntegerCheck port = check_integer(fields.port, kLowestPort, kHighestPort);
  if (!port.ok()) {
    view_.show_message(port.message);
    return OkStep::StayOpen;
  }
  if (fields.user.size() > static_cast<std::size_t>(kAccountUserLimit)) {
    view_.show_message(length_message(kAccountUserLimit));
    return OkStep::StayOpen;
  }
  if (fields.password.size() > static_cast<std::size_t>(kAccountPasswordLimit) ||
      fields.password_confirm.size() > static_cast<std::size_t>(kAccountPasswordLimit)) {
    view_.show_message(length_message(kAccountPasswordLimit));
    return OkStep::StayOpen;
  }
  if (fields.domain.size() > static_cast<std::size_t>(kAccountDomainLimit)) {
    view_.show_message(length_message(kAccountDomainLimit));
    return OkStep::StayOpen;
  }

  // 2. The record.
  const bool smtp_auth = fields.auth == AuthChoice::SmtpAuth;
  // Starting from opened_ keeps the stored user, password, domain and NTLM values in the record
  // when SMTP-AUTH is off.
  record_ = opened_;
  record_.auth_type = smtp_auth ? 1 : 0;
  record_.server = fields.server;
  record_.port = *port.value;
  // server_ and port_ take the new values here, before the password and step 4 checks. They keep
  // those values even when one of the later checks returns StayOpen.
  server_ = fields.server;
  port_ = *port.value;
  if (smtp_auth) {
    record_.user = fields.user;
    // An empty password field keeps the password read at open, so other settings can change
    // without retyping it. A non-empty password must equal the confirmation.
    if (!fields.password.empty()) {
      if (fields.password != fields.password_confirm) {
        view_.show_message(texts::kPasswordMismatch);
        return OkStep::StayOpen;
      }
      record_.password = fields.password;
    }
    record_.domain = fields.domain;
    record_.use_ntlm = fields.use_ntlm;
  }
  // The enum values 0, 1 and 2 are the stored encryption codes, the same mapping that open()
  // reads.
  record_.encryption = static_cast<int>(fields.encryption);
  record_.verify_certificate = fields.verify_certificate;

  // 3. Anything changed?
  bool changed = record_.auth_type != opened_.auth_type || record_.encryption != opened_.encryption ||
                 record_.verify_certificate != opened_.verify_certificate;
  // Without SMTP-AUTH, a new server or port alone does not count as a change, and OK then closes
  // as cancel.
  if (smtp_auth) {
    changed = changed || record_.server != opened_.server || record_.user != opened_.user ||
              record_.port != opened_.port || record_.password != opened_.password ||
              record_.domain != opened_.domain || record_.use_ntlm != opened_.use_ntlm;
  }
  if (!changed) return OkStep::CloseAsCancel;

  // 4. What the server check needs.
  if (smtp_auth) {
    if (record_.server.empty()) {
      view_.show_message(texts::kBadServerName);
      return OkStep::StayOpen;
    }
    if (record_.user.empty()) {
      view_.show_message(texts::kBadUserName);
      return OkStep::StayOpen;
    }
    if (record_.password.empty()) {
      view_.show_message(texts::kBadPassword);
      return OkStep::StayOpen;
    }
    // When NTLM is on, a domain made only of spaces or tabs counts as empty.
    if (record_.use_ntlm && trimmed(record_.domain).empty()) {
      view_.show_message(texts::kBadDomain);
      return OkStep::StayOpen;
    }
  }
  checked_fields_ = fields;
  return OkStep::CheckServer;
}

// A non-zero result writes nothing and returns false.
bool CSmtpAccountSettingDlg::finish_check(int result) {
  if (result != 0) {
    // A missing component shows nothing (the checker says so on standard error).
    if (result != kCheckUnavailable) view_.show_message(check_result_message(result));
    return false;
  }
  const AccountFields& fields = checked_fields_;
  // The credentials as they will be stored. A stored value that could not be read when the dialog
  // opened, and whose field is still empty, is kept as it is rather than replaced by nothing.
  std::string user_text;
  std::string password_text;
  // Each credential is either kept as the stored text that could not be decrypted, or encrypted
  // anew. Either failure returns before the first write, so nothing is written unless both
  // credentials are ready.
  if (user_unreadable_ && fields.user.empty()) {
    user_text = stored_user_;
  } else if (mailer_.EncryptCredential(fields.user, zentari::kUserNameCredentialKey, user_text) !=
             zentari::CredentialResult::Ok) {
    view_.show_message(texts::kCredentialsNotEncrypted);
    return false;
  }
  if (password_unreadable_ && fields.password.empty()) {
    password_text = stored_password_;
  } else if (mailer_.EncryptCredential(fields.password, zentari::kPassWordCredentialKey, password_text) !=
             zentari::CredentialResult::Ok) {
    view_.show_message(texts::kCredentialsNotEncrypted);
    return false;
  }
  // The values written come from checked_fields_, so user, domain and NTLM are written even when
  // SMTP-AUTH is off. Server and port are not written here; they reach the main dialog through
  // server() and port().
  mailer_.WriteInt(kAuthType, fields.auth == AuthChoice::SmtpAuth ? 1 : 0);
  mailer_.WriteString(kUserName, user_text);
  mailer_.WriteString(kPassWord, password_text);
  mailer_.WriteString(kDomainName, fields.domain);
  mailer_.WriteInt(kUseNtlm, fields.use_ntlm ? 1 : 0);
  mailer_.WriteInt(kEncryptionType, static_cast<int>(fields.encryption));
  mailer_.WriteInt(kUseCertificate, fields.verify_certificate ? 1 : 0);
  return true;
}

}  // namespace zencfg
