// The server check through the SMTP component, bound by name for each check.
#include "mail_server_check.h"

#include <cstdio>
#include <memory>

#include "platform/library.h"
#include "smtp/smtp_abi.h"

namespace zencfg {

namespace {
constexpr std::size_t kServerNameLimit = 255;
}

int LibraryMailServerChecker::check(const SmtpAccountRecord& record) {
  // The component is loaded anew for every check and is held only in this local for the duration
  // of the call.
  const auto library = platform::Library::load(library_);
  if (!library) {
    std::fprintf(stderr, "zencfg: the SMTP component %s cannot be loaded: %s\n", library_.c_str(),
                 library.status().message().c_str());
    return kCheckUnavailable;
  }
  const auto check_server = library->function<CheckMailServerExFn>("CheckMailServerEx");
  const auto winsock_start = library->function<WinsockStartFn>("WinsockStart");
  const auto winsock_close = library->function<WinsockCloseFn>("WinsockClose");
  // The start-up entry runs before the check entry point is tested, so the failure path below
  // calls the close entry too. Both of these entries are optional.
  if (winsock_start != nullptr) winsock_start();
  if (check_server == nullptr) {
    std::fprintf(stderr, "zencfg: the SMTP component %s has no CheckMailServerEx\n", library_.c_str());
    if (winsock_close != nullptr) winsock_close();
    return kCheckUnavailable;
  }
  // Server names are cut to 255 characters before the call; a 300-character name is sent as its
  // first 255.
  const std::string server = record.server.substr(0, kServerNameLimit);
  // User and password are passed only for auth type 1; for any other type both are empty strings,
  // not null pointers. The domain is passed as null when NTLM is off.
  const bool smtp_auth = record.auth_type == 1;
  const std::string user = smtp_auth ? record.user : std::string();
  const std::string password = smtp_auth ? record.password : std::string();
  const int result = check_server(server.c_str(), record.port, kServerCheckTimeoutSeconds, record.auth_type,
                                  record.use_ntlm ? 1 : 0, record.use_ntlm ? record.domain.c_str() : nullptr,
                                  user.c_str(), password.c_str(), nullptr, kPopPortNumber, 0, record.encryption,
                                  record.verify_certificate ? 1 : 0, 0, 0);
  if (winsock_close != nullptr) winsock_close();
  return result;
}

}  // namespace zencfg
