#pragma once
// CMailerIni: the mailer settings file addressed by entry number through the fixed table of 31
// keys (MailerKey), shared by the settings program, the agent service and the mailer.
// Entries 21 to 24 exist once per error type; their key name carries the error-type number.
#include <array>
#include <cstddef>
#include <string>

#include "common/ini_files.h"

namespace zentari {

enum class MailerSection { Mailer = 0, SmtpServer = 1, Notification = 2, Report = 3 };
inline constexpr std::size_t kMailerSectionCount = 4;
const char* MailerSectionName(MailerSection section);

// How the typed accessors treat the stored text.
enum class MailerValueType { String = 0, Switch = 1 /* "ON" / "OFF" */, Integer = 2 /* "%d" */ };

struct MailerKey {
  MailerSection section;
  int entry;  // equal to the row's position
  const char* key;
  MailerValueType type;
  const char* default_text;
};

inline constexpr std::size_t kMailerKeyCount = 31;

// Entry numbers, in table order.
namespace mailer_entry {
inline constexpr int kVersion = 0;
inline constexpr int kLanguageId = 1;
inline constexpr int kLastUpdate = 2;
inline constexpr int kSmtpServerPortNumber = 3;
inline constexpr int kSmtpServerAddress = 4;
inline constexpr int kAuthType = 5;
inline constexpr int kUserName = 6;
inline constexpr int kPassWord = 7;
inline constexpr int kDomainName = 8;
inline constexpr int kUseNtlm = 9;
inline constexpr int kEncryptionType = 10;
inline constexpr int kUseCertificate = 11;
inline constexpr int kFromAddress = 12;
inline constexpr int kNotification = 13;
inline constexpr int kNotificationEmailAddress = 14;
inline constexpr int kResolvedEmail = 15;
inline constexpr int kIgnoreSleepMessage = 16;
inline constexpr int kReplaceCountCheck = 17;
inline constexpr int kNotificationSubject = 18;
inline constexpr int kResolvedEmailSubject = 19;
inline constexpr int kSerialAddSubject = 20;
inline constexpr int kErrorName = 21;      // per error type
inline constexpr int kEmailSend = 22;      // per error type
inline constexpr int kEmailDelay = 23;     // per error type
inline constexpr int kEmailSendOnce = 24;  // per error type
inline constexpr int kEmailReport = 25;
inline constexpr int kReportEmailAddress = 26;
inline constexpr int kReportFormat = 27;
inline constexpr int kReportSubject = 28;
inline constexpr int kReportFilename = 29;
inline constexpr int kColumn = 30;
}  // namespace mailer_entry

extern const std::array<MailerKey, kMailerKeyCount> kMailerKeys;

// The first and last entries whose key name takes the error-type suffix.
inline constexpr int kFirstPerErrorTypeEntry = mailer_entry::kErrorName;
inline constexpr int kLastPerErrorTypeEntry = mailer_entry::kEmailSendOnce;

// Key strings that select the crypto key of each stored credential.
inline constexpr const char* kUserNameCredentialKey = "RELAY_LOGIN";
inline constexpr const char* kPassWordCredentialKey = "MSSPJ_SJWHBSG";
// The crypto library as the programs load it by name.
inline constexpr const char* kCryptoLibraryName = "RIRARER.dll";
// Credentials pass through buffers of this many bytes: a clear text holds at most 255 characters
// (16 cipher blocks, 512 hexadecimal digits when stored).
inline constexpr std::size_t kCredentialBufferSize = 256;
inline constexpr std::size_t kCredentialBlockSize = 16;

enum class CredentialResult {
  Ok = 0,
  LibraryMissing = 1,  // the crypto library or one of its entry points could not be loaded
  CipherFailed = 2,    // the library returned a non-zero result
  TooLong = 3,         // the clear text (or the stored value) does not fit the credential buffer
  Damaged = 4,         // the stored value is not hexadecimal text of whole bytes
};

class CMailerIni {
 public:
  // An empty path selects kDefaultIniPath; crypto_library names the crypto library to load.
  explicit CMailerIni(std::string path = {}, std::string crypto_library = kCryptoLibraryName);

  const std::string& Path() const { return ini_.Path(); }

  // The entry's key name; entries 21 to 24 get " <n>" appended, other entries ignore n.
  // An entry number outside 0..30 gives the empty text (and every operation on it fails).
  static std::string KeyName(int entry, int n = 0);

  // Writers: no type check (the agent writes "Email Delay" with WriteString). True when written.
  bool WriteString(int entry, const std::string& text, int n = 0) const;
  bool WriteInt(int entry, int value, int n = 0) const;
  // "ON" exactly when flag is 1, "OFF" for every other value.
  bool WriteBool(int entry, int flag, int n = 0) const;

  // The value, or the table default when the key is absent (a present empty value stays empty).
  // Returns true when the entry is of type string; out is filled for every type.
  bool ReadString(int entry, std::string& out, int n = 0) const;
  // Entries of type integer only (otherwise false, out untouched): an empty value is replaced by
  // the table default, then the leading decimal digits give the number (0 when there are none).
  bool ReadInt(int entry, int& out, int n = 0) const;
  // Entries of type switch only (otherwise false, out untouched): 0 exactly when the text is
  // "OFF", 1 for every other text, the empty text included.
  bool ReadBool(int entry, int& out, int n = 0) const;

  // The stored form of a credential: lowercase hexadecimal of the AES-128-ECB cipher text of the
  // zero-padded clear text. An empty clear text is stored as the empty text without loading the
  // library. On any failure out is empty.
  CredentialResult EncryptCredential(const std::string& clear_text, const std::string& key_string,
                                     std::string& out) const;
  // The clear text of a stored credential; empty stored text gives the empty text without loading
  // the library. On any failure out is empty.
  CredentialResult DecryptCredential(const std::string& stored_text, const std::string& key_string,
                                     std::string& out) const;

 private:
  CIniFiles ini_;
  std::string crypto_library_;
};

}  // namespace zentari
