// The C entry points of the SMTP library. Each one turns its C arguments into an account and a
// message, and guards the call: no exception crosses into the caller.
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "message_builder.h"
#include "smtp/smtp_abi.h"
#include "smtp_session.h"

namespace {

// Runs one entry point's work and turns any exception, an allocation failure included, into
// SMTP_INTERNAL_ERROR, so none reaches the C caller.
template <typename Body>
int guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return SMTP_INTERNAL_ERROR;
  }
}

// A null pointer becomes an empty string, which the later address and server checks answer with
// SMTP_BAD_ARGUMENT.
std::string text(const char* value) { return value ? std::string(value) : std::string(); }

dudedo::Account account_of(const char* server, int port, int timeout_s, int auth_type, int use_ntlm,
                           const char* domain, const char* user, const char* password, int encryption,
                           int verify_certificate) {
  dudedo::Account account;
  account.server = text(server);
  account.port = port;
  account.timeout_s = timeout_s;
  // Only the exact value 1 switches a flag on, so auth_type 2 means no SMTP-AUTH. Port and timeout
  // pass unchecked here; prepare falls back to port 25 and 30 seconds when they are out of range.
  account.authenticate = auth_type == 1;
  account.ntlm = use_ntlm == 1;
  account.domain = text(domain);
  account.user = text(user);
  account.password = text(password);
  // Any other encryption value, such as 7, becomes 0, a plain connection.
  account.encryption = encryption == SMTP_ENCRYPTION_SSL || encryption == SMTP_ENCRYPTION_STARTTLS ? encryption : 0;
  account.verify_certificate = verify_certificate == 1;
  return account;
}

std::string date_now() {
  const std::time_t now = std::time(nullptr);
  char buffer[64] = {};
  // If gmtime fails, the buffer stays zeroed and the Date header value is empty.
  if (const std::tm* utc = std::gmtime(&now)) std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", utc);
  return buffer;
}

std::string new_message_id() {
  static std::random_device device;
  // The engine is reseeded on every call from the random device mixed with the clock. The id is 16
  // hex digits of one draw, a dot, and the time in at least 8 hex digits; build_message also
  // derives the multipart boundary from it.
  std::mt19937_64 random(device() ^ static_cast<unsigned long long>(std::time(nullptr)));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%016llx.%08llx@zentari.invalid",
                static_cast<unsigned long long>(random()), static_cast<unsigned long long>(std::time(nullptr)));
  return buffer;
}

int send_one(const dudedo::Account& account, const char* body, const char* subject, const char* recipient,
             int language, const char* sender, const char* file_name) {
  dudedo::MailContent mail;
  mail.sender = text(sender);
  mail.recipient = text(recipient);
  // Both addresses are checked before anything is built, so a blank, CR, LF or address-list
  // character never reaches the envelope or the From and To headers.
  if (!dudedo::address_usable(mail.sender) || !dudedo::address_usable(mail.recipient)) return SMTP_BAD_ARGUMENT;
  mail.subject = text(subject);
  mail.body = text(body);
  mail.file_name = text(file_name);
  mail.language = language;
  // Date and message id must be set before build_message, which writes both into headers.
  mail.date = date_now();
  mail.message_id = new_message_id();
  return dudedo::deliver(account, mail.sender, mail.recipient, dudedo::build_message(mail));
}

// The server remembered by OpenSMTPConnection for SendMailSingle.
std::string remembered_server;
// Read only when remembered_server is non-empty, and both are set by the same successful
// OpenSMTPConnection, so this initial 25 is never used for sending.
int remembered_port = 25;

}  // namespace

// The unnamed parameters are the POP server, port and flag and the two reserved values, all
// ignored.
extern "C" SMTP_EXPORT int CheckMailServerEx(const char* server, int port, int timeout_s, int auth_type,
                                             int use_ntlm, const char* domain, const char* user,
                                             const char* password, const char*, int, int, int encryption,
                                             int verify_certificate, int, int) {
  return guarded([&] {
    return dudedo::check_account(account_of(server, port, timeout_s, auth_type, use_ntlm, domain, user, password,
                                            encryption, verify_certificate));
  });
}

// The unnamed int after file_name is size_hint and is ignored, like the POP and reserved
// arguments.
extern "C" SMTP_EXPORT int SendMailEx(const char* body, const char* subject, const char* recipient, int language,
                                      const char* server, int port, int timeout_s, const char* sender,
                                      const char* file_name, int, int auth_type, int use_ntlm, const char* domain,
                                      const char* user, const char* password, const char*, int, int,
                                      int encryption, int verify_certificate, int, int) {
  return guarded([&] {
    const auto account = account_of(server, port, timeout_s, auth_type, use_ntlm, domain, user, password, encryption,
                                     verify_certificate);
    return send_one(account, body, subject, recipient, language, sender, file_name);
  });
}

extern "C" SMTP_EXPORT int OpenSMTPConnection(const char* server, int port) {
  return guarded([&] {
    const auto account = account_of(server, port, 30, 0, 0, nullptr, nullptr, nullptr, 0, 0);
    const int result = dudedo::check_account(account);
    // A failed check leaves any earlier remembered server in place.
    if (result == SMTP_OK) {
      remembered_server = account.server;
      remembered_port = port;
    }
    return result;
  });
}

extern "C" SMTP_EXPORT int SendMailSingle(const char* body, const char* subject, const char* recipient,
                                          const char* sender) {
  return guarded([&] {
    // Without a successful OpenSMTPConnection there is no server. No connection is held open
    // between calls, so each mail opens its own conversation.
    if (remembered_server.empty()) return SMTP_BAD_ARGUMENT;
    const auto account = account_of(remembered_server.c_str(), remembered_port, 30, 0, 0, nullptr, nullptr, nullptr,
                                    0, 0);
    return send_one(account, body, subject, recipient, 1, sender, nullptr);
  });
}

extern "C" SMTP_EXPORT int CloseSMTPConnection(void) {
  return guarded([&] {
    remembered_server.clear();
    return SMTP_OK;
  });
}

extern "C" SMTP_EXPORT int SendAttachedMailAuth_Port(const char* body, const char* subject, const char* recipient,
                                                     const char* server, int port, const char* sender,
                                                     const char* file_name, const char* user, const char* password) {
  return guarded([&] {
    // A null or empty user means no SMTP-AUTH; a non-empty one turns it on, without NTLM, domain
    // or encryption.
    const bool authenticate = user != nullptr && *user != '\0';
    const auto account = account_of(server, port, 30, authenticate ? 1 : 0, 0, nullptr, user, password, 0, 0);
    return send_one(account, body, subject, recipient, 1, sender, file_name);
  });
}

extern "C" SMTP_EXPORT int WinsockStart(void) {
  return guarded([] {
    dudedo::start_network();
    return SMTP_OK;
  });
}

// start_network and stop_network count calls, so only the close that balances the first start
// releases the network library; a close without a start changes nothing.
extern "C" SMTP_EXPORT int WinsockClose(void) {
  return guarded([] {
    dudedo::stop_network();
    return SMTP_OK;
  });
}
