// SMTP over libcurl. libcurl does the protocol, TLS and SASL; this file chooses the options and
// turns libcurl's outcome into the result codes the settings program and the mailer expect.
//
// libcurl carries on without authentication when the server advertises no AUTH. A caller that
// asked for SMTP-AUTH must learn that instead (256), and no mail may leave unauthenticated, so the
// server's EHLO reply is watched and the upload is refused before the first message byte.
#include "smtp_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

#include "smtp/smtp_abi.h"

namespace dudedo {
namespace {

constexpr int kDefaultTimeoutS = 30;
constexpr int kMaxTimeoutS = 600;

std::mutex& network_mutex() {
  static std::mutex mutex;
  return mutex;
}
int network_users = 0;

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the server said, as far as the result codes need it.
struct Conversation {
  bool authenticate = false;
  bool ntlm = false;
  bool auth_advertised = false;
  std::string auth_mechanisms;  // the words after AUTH in the EHLO reply, upper case
  int last_reply = 0;
  int first_refusal = 0;  // the first 4xx or 5xx reply
  // the upload (mail mode)
  const std::string* message = nullptr;
  std::size_t sent = 0;
  int refused_unauthenticated = 0;  // the result code of an upload refused for want of AUTH
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void note_reply_line(Conversation& conversation, std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0]))) return;
  conversation.last_reply = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  if (conversation.last_reply >= 400 && conversation.first_refusal == 0) conversation.first_refusal = conversation.last_reply;
  if (conversation.last_reply == 250 && line.size() > 4) {
    const std::string words = upper(line.substr(4));
    if (words.rfind("AUTH", 0) == 0 && (words.size() == 4 || words[4] == ' ' || words[4] == '=')) {
      conversation.auth_advertised = true;
      conversation.auth_mechanisms += " " + words.substr(std::min<std::size_t>(5, words.size())) + " ";
    }
  }
}

int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  auto& conversation = *static_cast<Conversation*>(user);
  std::string_view text(data, size);
  while (!text.empty()) {
    const auto end = text.find('\n');
    note_reply_line(conversation, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}

size_t on_write(char*, size_t size, size_t count, void*) { return size * count; }

bool mechanism_usable(const Conversation& conversation);

// What stands in the way of the SMTP-AUTH the caller asked for: 0 nothing, 256 the server offers
// no AUTH, 257 it offers none of the mechanisms we can use.
int auth_problem(const Conversation& conversation) {
  if (!conversation.authenticate) return SMTP_OK;
  if (!conversation.auth_advertised) return SMTP_AUTH_UNSUPPORTED;
  if (!mechanism_usable(conversation)) return SMTP_AUTH_METHOD_UNSUPPORTED;
  return SMTP_OK;
}

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto& conversation = *static_cast<Conversation*>(user);
  // libcurl goes on unauthenticated when it cannot authenticate; no mail may leave that way.
  if (const int problem = auth_problem(conversation); problem != SMTP_OK) {
    conversation.refused_unauthenticated = problem;
    return CURL_READFUNC_ABORT;
  }
  const std::string& message = *conversation.message;
  const std::size_t room = size * count;
  const std::size_t chunk = std::min(room, message.size() - conversation.sent);
  std::copy_n(message.data() + conversation.sent, chunk, buffer);
  conversation.sent += chunk;
  return chunk;
}

bool mechanism_usable(const Conversation& conversation) {
  const std::string& offered = conversation.auth_mechanisms;
  if (conversation.ntlm) return offered.find(" NTLM ") != std::string::npos;
  for (const char* mechanism : {" PLAIN ", " LOGIN ", " CRAM-MD5 ", " DIGEST-MD5 ", " NTLM "}) {
    if (offered.find(mechanism) != std::string::npos) return true;
  }
  return false;
}

int result_code(CURLcode code, const Conversation& conversation) {
  if (conversation.refused_unauthenticated != 0) return conversation.refused_unauthenticated;
  switch (code) {
    case CURLE_OK:
      return auth_problem(conversation);
    case CURLE_COULDNT_RESOLVE_HOST:
      return SMTP_HOST_NOT_FOUND;
    case CURLE_COULDNT_CONNECT:
      return SMTP_CONNECT_FAILED;
    case CURLE_OPERATION_TIMEDOUT:
      return SMTP_TIMED_OUT;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
      return SMTP_ENCRYPTION_UNSUPPORTED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return SMTP_CERTIFICATE_FAILED;
    case CURLE_LOGIN_DENIED:
      if (!conversation.auth_advertised) return SMTP_AUTH_UNSUPPORTED;
      if (!mechanism_usable(conversation)) return SMTP_AUTH_METHOD_UNSUPPORTED;
      return conversation.ntlm ? SMTP_AUTH_NTLM_FAILED : SMTP_AUTH_FAILED;
    case CURLE_URL_MALFORMAT:
      return SMTP_BAD_ARGUMENT;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
      // A 4xx or 5xx reply means the server refused what we asked; otherwise the line broke.
      return conversation.first_refusal != 0 ? SMTP_REFUSED : SMTP_CONNECTION_BROKEN;
    default:
      return SMTP_INTERNAL_ERROR;
  }
}

// Sets up everything both conversations share; false when an argument cannot be used.
bool prepare(CURL* curl, const Account& account, Conversation& conversation, std::string& login) {
  if (!server_usable(account.server)) return false;
  const int port = account.port >= 1 && account.port <= 65535 ? account.port : 25;
  const bool implicit_tls = account.encryption == SMTP_ENCRYPTION_SSL;
  const std::string url = std::string(implicit_tls ? "smtps://" : "smtp://") + account.server + ":" +
                          std::to_string(port);
  const long timeout = account.timeout_s > 0 && account.timeout_s <= kMaxTimeoutS ? account.timeout_s : kDefaultTimeoutS;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  if (account.encryption == SMTP_ENCRYPTION_STARTTLS) curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  const long verify = account.verify_certificate ? 1L : 0L;
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verify);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, account.verify_certificate ? 2L : 0L);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, on_debug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &conversation);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
  conversation.authenticate = account.authenticate;
  conversation.ntlm = account.authenticate && account.ntlm;
  if (account.authenticate) {
    login = conversation.ntlm && !account.domain.empty() ? account.domain + "\\" + account.user : account.user;
    curl_easy_setopt(curl, CURLOPT_USERNAME, login.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account.password.c_str());
    curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, conversation.ntlm ? "AUTH=NTLM" : "AUTH=*");
  }
  return true;
}

}  // namespace

bool server_usable(const std::string& server) {
  if (server.empty() || server.size() > 255) return false;
  return std::all_of(server.begin(), server.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
  });
}

void start_network() {
  std::lock_guard<std::mutex> lock(network_mutex());
  if (network_users++ == 0) curl_global_init(CURL_GLOBAL_DEFAULT);
}

void stop_network() {
  std::lock_guard<std::mutex> lock(network_mutex());
  if (network_users > 0 && --network_users == 0) curl_global_cleanup();
}

int check_account(const Account& account) {
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return SMTP_INTERNAL_ERROR;
  Conversation conversation;
  std::string login;
  if (!prepare(curl.get(), account, conversation, login)) return SMTP_BAD_ARGUMENT;
  // Greeting, EHLO, upgrade and authentication happen as for a mail; NOOP then ends it.
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "NOOP");
  const CURLcode code = curl_easy_perform(curl.get());
  return result_code(code, conversation);
}

int deliver(const Account& account, const std::string& sender, const std::string& recipient,
            const std::string& message) {
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return SMTP_INTERNAL_ERROR;
  Conversation conversation;
  std::string login;
  if (!prepare(curl.get(), account, conversation, login)) return SMTP_BAD_ARGUMENT;
  const std::string from = "<" + sender + ">";
  const std::string to = "<" + recipient + ">";
  std::unique_ptr<curl_slist, SlistFree> recipients(curl_slist_append(nullptr, to.c_str()));
  if (!recipients) return SMTP_INTERNAL_ERROR;
  conversation.message = &message;
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, on_read);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &conversation);
  curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  const CURLcode code = curl_easy_perform(curl.get());
  return result_code(code, conversation);
}

}  // namespace dudedo
