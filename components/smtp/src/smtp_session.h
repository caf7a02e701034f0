#pragma once
// One conversation with an SMTP server over libcurl: the account check and the delivery of one
// message to one recipient, each returning the library's result code (smtp_abi.h).
#include <string>

namespace dudedo {

struct Account {
  std::string server;
  int port = 25;
  int timeout_s = 30;  // bounds the whole conversation; a server that hangs cannot extend it
  bool authenticate = false;
  bool ntlm = false;
  std::string domain;
  std::string user;
  std::string password;
  int encryption = 0;  // SMTP_ENCRYPTION_*
  bool verify_certificate = false;
};

// A server name that may go into a URL: a host name or dotted address, nothing else.
bool server_usable(const std::string& server);

int check_account(const Account& account);
int deliver(const Account& account, const std::string& sender, const std::string& recipient,
            const std::string& message);

// Process-wide start and end of libcurl (counted).
void start_network();
void stop_network();

}  // namespace dudedo
