#pragma once
// The SMTP library as the mailer uses it: the four calls it makes, behind an interface so the runs
// can be tested against a recording double as well as the real library bound by name.
#include <memory>
#include <string>

#include "mailer_settings.h"

namespace dovrin {

inline constexpr const char* kSmtpLibraryName = "./DuDEDO.dll";
inline constexpr int kNotificationSizeHint = 4096;

class SmtpLibrary {
 public:
  virtual ~SmtpLibrary() = default;
  virtual void WinsockStart() = 0;
  virtual void WinsockClose() = 0;
  // 0: the account is usable.
  virtual int CheckMailServerEx(const SmtpAccount& account) = 0;
  // 0: the mail was accepted. `file_name` empty: no attachment.
  virtual int SendMailEx(const std::string& body, const std::string& subject, const std::string& recipient,
                         int language, const SmtpAccount& account, const std::string& file_name, int size_hint) = 0;
};

// The library file bound by name with its eight entry points; nullptr when the file cannot be
// loaded or lacks one of them (*error says which).
std::unique_ptr<SmtpLibrary> BindSmtpLibrary(const std::string& name, std::string* error);

}  // namespace dovrin
