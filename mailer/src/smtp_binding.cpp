// The SMTP library bound by name (see smtp_binding.h). The argument lists are the ones the
// library's callers have always used; user name and password travel only with SMTP-AUTH.
#include "smtp_binding.h"

#include <optional>

#include "platform/library.h"
#include "smtp/smtp_abi.h"

namespace dovrin {
namespace {

// kCheckTimeoutAuthenticated is the check timeout when auth_type is 1, and kTimeout is used
// otherwise and for every send. kPopPort is passed as the POP port argument of both calls.
constexpr int kCheckTimeoutAuthenticated = 5;
constexpr int kTimeout = 30;
constexpr int kPopPort = 110;

class BoundLibrary : public SmtpLibrary {
 public:
  explicit BoundLibrary(platform::Library library) : library_(std::move(library)) {}

  // The four called functions are looked up first, then all eight names must resolve, four of them
  // only checked. On a missing name, *error names it when error is non-null, and BindSmtpLibrary
  // discards the object.
  bool bind(std::string* error) {
    check_ = library_->function<CheckMailServerExFn>("CheckMailServerEx");
    send_ = library_->function<SendMailExFn>("SendMailEx");
    start_ = library_->function<WinsockStartFn>("WinsockStart");
    close_ = library_->function<WinsockCloseFn>("WinsockClose");
    for (const char* name : {"OpenSMTPConnection", "SendMailSingle", "CloseSMTPConnection", "SendMailEx",
                             "CheckMailServerEx", "SendAttachedMailAuth_Port", "WinsockStart", "WinsockClose"}) {
      if (library_->symbol(name) == nullptr) {
        if (error) *error = std::string("entry point ") + name + " missing in " + library_->path();
        return false;
      }
    }
    return true;
  }

  void WinsockStart() override { start_(); }
  void WinsockClose() override { close_(); }

  // User and password are passed only when auth_type is 1, with empty strings otherwise; the
  // domain is passed only with NTLM, with a null pointer otherwise.
  int CheckMailServerEx(const SmtpAccount& a) override {
    const bool auth = a.auth_type == 1;
    return check_(a.server.c_str(), a.port, auth ? kCheckTimeoutAuthenticated : kTimeout, a.auth_type, a.ntlm ? 1 : 0,
                  a.ntlm ? a.domain.c_str() : nullptr, auth ? a.user.c_str() : "", auth ? a.password.c_str() : "",
                  nullptr, kPopPort, 0, a.encryption, a.use_certificate ? 1 : 0, 0, 0);
  }

  // An empty file name is passed as a null pointer; the other arguments follow the same rules as
  // the account check.
  int SendMailEx(const std::string& body, const std::string& subject, const std::string& recipient, int language,
                 const SmtpAccount& a, const std::string& file_name, int size_hint) override {
    const bool auth = a.auth_type == 1;
    return send_(body.c_str(), subject.c_str(), recipient.c_str(), language, a.server.c_str(), a.port, kTimeout,
                 a.sender.c_str(), file_name.empty() ? nullptr : file_name.c_str(), size_hint, a.auth_type,
                 a.ntlm ? 1 : 0, a.ntlm ? a.domain.c_str() : nullptr, auth ? a.user.c_str() : "",
                 auth ? a.password.c_str() : "", nullptr, kPopPort, 0, a.encryption, a.use_certificate ? 1 : 0, 0, 0);
  }

 private:
  std::optional<platform::Library> library_;
  CheckMailServerExFn check_ = nullptr;
  SendMailExFn send_ = nullptr;
  WinsockStartFn start_ = nullptr;
  WinsockCloseFn close_ = nullptr;
};

}  // namespace

// A load failure copies the loader's status message into *error. error may be null in both failure
// cases.
std::unique_ptr<SmtpLibrary> BindSmtpLibrary(const std::string& name, std::string* error) {
  auto library = platform::Library::load(name);
  if (!library) {
    if (error != nullptr) *error = library.status().message();
    return nullptr;
  }
  auto bound = std::make_unique<BoundLibrary>(std::move(*library));
  if (!bound->bind(error)) return nullptr;
  return bound;
}

}  // namespace dovrin
