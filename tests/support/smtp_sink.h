#pragma once
// A real SMTP server on 127.0.0.1 for tests: Debian's python3-aiosmtpd run by smtp_sink.py, with
// plain, STARTTLS or implicit TLS (a certificate made for the test) and optional AUTH. Every mail
// that arrives is filed in a mailbox folder; mails() reads them back. The server ends with the
// object.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace zentari_test {

// Debian's interpreter: a python3 found first on PATH may not see Debian's modules.
inline constexpr const char* kDebianPython = "/usr/bin/python3";

struct ReceivedMail {
  std::string mail_from;
  std::vector<std::string> recipients;
  std::string raw;
  std::vector<std::string> header_names;
  std::string subject;
  std::string body;
  std::vector<std::string> attachment_names;
  std::vector<std::string> attachments;
};

enum class SmtpSecurity { Plain, StartTls, ImplicitTls };
struct SmtpSinkOptions {
  SmtpSecurity security = SmtpSecurity::Plain;
  std::string user;  // set: AUTH with this user and password
  std::string password;
  // "none": no AUTH on a plain connection; "unusable": AUTH without any mechanism.
  std::string auth_offer;
};

class SmtpSink {
 public:
  using Security = SmtpSecurity;
  using Options = SmtpSinkOptions;

  SmtpSink() : SmtpSink(Options{}) {}
  explicit SmtpSink(const Options& options) {
    const std::string& dir = folder_.path();
    mailbox_ = platform::fs::join(dir, "mailbox");
    const std::string ready = platform::fs::join(dir, "ready");
    std::string command = std::string(kDebianPython) + " \"" + std::string(ZENTARI_SOURCE_DIR) +
                          "/tests/support/smtp_sink.py\" --mailbox \"" + mailbox_ + "\" --ready \"" + ready + "\"";
    if (options.security != Security::Plain) {
      make_certificate(dir);
      command += " --cert \"" + dir + "/cert.pem\" --key \"" + dir + "/key.pem\"";
      command += options.security == Security::StartTls ? " --starttls" : " --ssl";
    }
    if (!options.user.empty()) command += " --user \"" + options.user + "\" --password \"" + options.password + "\"";
    if (options.auth_offer == "none") command += " --no-auth";
    if (options.auth_offer == "unusable") command += " --unusable-auth";
    platform::StartOptions start;
    auto started = platform::start_process(command, start, platform::system_clock());
    if (!started) throw std::runtime_error("smtp_sink not started: " + started.status().message());
    pid_ = started->pid;
    // Wait for the ready file: a bound of our own, on real time (the server needs real time to start).
    for (int waited = 0; waited < 20000 && !platform::fs::exists(ready); waited += 20) sleep_real_ms(20);
    auto text = platform::fs::read_file(ready);
    port_ = text ? std::atoi(text->c_str()) : 0;
    if (port_ <= 0) {
      stop();
      throw std::runtime_error("smtp_sink did not report its port");
    }
  }
  ~SmtpSink() { stop(); }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  int port() const { return port_; }
  const std::string& mailbox() const { return mailbox_; }

  // The mails filed so far, in the order they arrived.
  std::vector<ReceivedMail> mails() const {
    std::vector<std::string> names;
    for (const std::string& name : platform::fs::list_directory(mailbox_)) {
      if (name.find('.') == std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<ReceivedMail> out;
    for (const std::string& name : names) {
      const std::string dir = platform::fs::join(mailbox_, name);
      ReceivedMail mail;
      auto envelope = lines(read(dir, "envelope"));
      if (!envelope.empty()) {
        mail.mail_from = envelope.front();
        mail.recipients.assign(envelope.begin() + 1, envelope.end());
      }
      mail.raw = read(dir, "raw");
      mail.header_names = lines(read(dir, "headers"));
      mail.subject = read(dir, "subject");
      mail.body = read(dir, "body");
      mail.attachment_names = lines(read(dir, "attachments"));
      for (std::size_t n = 1; n <= mail.attachment_names.size(); ++n) {
        mail.attachments.push_back(read(dir, "attachment." + std::to_string(n)));
      }
      out.push_back(std::move(mail));
    }
    return out;
  }

 private:
  static void sleep_real_ms(int ms) {
    platform::system_clock().sleep_ms(static_cast<std::int64_t>(ms) * platform::time_scale());
  }
  static std::string read(const std::string& dir, const std::string& name) {
    auto bytes = platform::fs::read_file(platform::fs::join(dir, name));
    return bytes ? *bytes : std::string();
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
      const auto end = text.find('\n', start);
      out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }
  static void make_certificate(const std::string& dir) {
    platform::StartOptions options;
    options.wait = platform::WaitMode::UntilExit;
    options.timeout_ms = 60000 * platform::time_scale();  // real time: this process divides its waits by the scale
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                "-subj /CN=127.0.0.1 -keyout \"" + dir + "/key.pem\" -out \"" + dir + "/cert.pem\"";
    auto result = platform::start_process(command, options, platform::system_clock());
    if (!result || !result->finished || result->exit_code != 0) throw std::runtime_error("openssl could not make a certificate");
  }
  void stop() {
    if (pid_ > 0) platform::terminate_process(pid_, 5000, platform::system_clock());
    pid_ = 0;
  }

  platform::fs::TempDirectory folder_{"zentari-smtp"};
  std::string mailbox_;
  int pid_ = 0;
  int port_ = 0;
};

}  // namespace zentari_test
