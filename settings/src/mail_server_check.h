#pragma once
// The server check of the account settings: the SMTP component tries a set of settings against
// the server. The component is loaded by name for each check and released after it.
#include <string>

namespace zencfg {

inline constexpr const char* kSmtpLibraryName = "./DuDEDO.dll";
// Seconds the component may take for the check; the dialog stays responsive meanwhile.
inline constexpr int kServerCheckTimeoutSeconds = 30;
inline constexpr int kPopPortNumber = 110;
// Returned when the component or its check entry point is missing.
inline constexpr int kCheckUnavailable = -1;

struct SmtpAccountRecord {
  int auth_type = 0;  // 0 none, 1 SMTP-AUTH
  std::string server;
  int port = 25;
  std::string user;
  std::string password;
  std::string domain;
  bool use_ntlm = false;
  int encryption = 0;  // 0 none, 1 SSL, 2 TLS
  bool verify_certificate = false;
};

class MailServerChecker {
 public:
  virtual ~MailServerChecker() = default;
  // 0 when the server accepted the settings; the component's result code otherwise;
  // kCheckUnavailable when the component cannot be used.
  virtual int check(const SmtpAccountRecord& record) = 0;
};

// The check through the SMTP component.
class LibraryMailServerChecker : public MailServerChecker {
 public:
  explicit LibraryMailServerChecker(std::string library = kSmtpLibraryName) : library_(std::move(library)) {}
  int check(const SmtpAccountRecord& record) override;

 private:
  std::string library_;
};

}  // namespace zencfg
