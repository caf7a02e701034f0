// The SMTP library loaded by name, as the mailer binds it, against a real SMTP server on
// 127.0.0.1: plain, STARTTLS and implicit TLS, AUTH, and the result codes of its failures.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/fs.h"
#include "platform/library.h"
#include "platform/net.h"
#include "smtp/smtp_abi.h"
#include "support/smtp_sink.h"

namespace {

using zentari_test::SmtpSink;

// Loads the installed DLL by file name and binds its exports by name, as the mailer does; each
// test then starts its own SmtpSink on 127.0.0.1.
class SmtpLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = platform::Library::load(platform::fs::join(ZENTARI_INSTALL_DIR, "DuDEDO.dll"));
    ASSERT_TRUE(loaded) << loaded.status().message();
    library_ = std::move(*loaded);
    check_ = library_->function<CheckMailServerExFn>("CheckMailServerEx");
    send_ = library_->function<SendMailExFn>("SendMailEx");
    // Both bound functions must resolve; without them no test can run.
    ASSERT_TRUE(check_ && send_);
    // The older exports are only checked for presence, so a mailer that binds them still loads.
    for (const char* name : {"OpenSMTPConnection", "SendMailSingle", "CloseSMTPConnection",
                             "SendAttachedMailAuth_Port", "WinsockStart", "WinsockClose"}) {
      EXPECT_NE(library_->symbol(name), nullptr) << name;
    }
    // Paired with WinsockClose in TearDown, so each test starts and ends the library's network
    // state once.
    library_->function<WinsockStartFn>("WinsockStart")();
  }
  void TearDown() override {
    // Guarded because a failed ASSERT in SetUp returns early and leaves library_ empty.
    if (library_) library_->function<WinsockCloseFn>("WinsockClose")();
  }

  int check(int port, int auth, const char* user, const char* password, int encryption, int verify) {
    // Fixes host and every other argument, so tests vary only port, authentication, credentials,
    // encryption and certificate checking.
    return check_("127.0.0.1", port, 5, auth, 0, nullptr, user, password, nullptr, 110, 0, encryption, verify, 0, 0);
  }
  int send(int port, const char* to, const char* subject, const char* body, const char* file, int auth = 0,
           const char* user = "", const char* password = "", int encryption = 0) {
    // The sender here is the mail_from that the first test expects the server to see.
    return send_(body, subject, to, 1, "127.0.0.1", port, 30, "zentari@pc.test", file, 4096, auth, 0, nullptr, user,
                 password, nullptr, 110, 0, encryption, 0, 0, 0);
  }

  std::optional<platform::Library> library_;
  CheckMailServerExFn check_ = nullptr;
  SendMailExFn send_ = nullptr;
};

TEST_F(SmtpLibrary, PlainMailArrivesWithSubjectRecipientAndBody) {
  SmtpSink sink;
  EXPECT_EQ(check(sink.port(), 0, "", "", 0, 0), SMTP_OK);
  // The input mixes CR LF with bare LF and has a line that starts with a dot; the expected body
  // shows each line end arriving as LF and the dot line intact.
  ASSERT_EQ(send(sink.port(), "admin@site.test", "[Zentari] Paper Jam  (C) E12345",
                 "Line one\r\n.starts with a dot\r\nPort: LPT1:\n\n", nullptr),
            SMTP_OK);
  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].mail_from, "zentari@pc.test");
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"admin@site.test"});
  EXPECT_EQ(mails[0].subject, "[Zentari] Paper Jam  (C) E12345");
  EXPECT_EQ(mails[0].body, "Line one\n.starts with a dot\nPort: LPT1:\n\n");
  EXPECT_TRUE(mails[0].attachment_names.empty());
}

TEST_F(SmtpLibrary, TextsInTheAnsiCodePageArriveIntact) {
  SmtpSink sink;
  // The 80 extra bytes make the subject long enough to need folding, and the sink must join it
  // back into one value.
  const std::string subject = "[Zentari] Druckermeldung: St\xF6rung " + std::string(80, 'x');  // long and not ASCII
  ASSERT_EQ(send(sink.port(), "admin@site.test", subject.c_str(), "Gr\xFC\xDF""e\r\nPort: LPT1:", nullptr), SMTP_OK);
  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 1u);
  // The server's files are UTF-8: the windows-1252 texts were declared and decoded as such.
  EXPECT_EQ(mails[0].subject, "[Zentari] Druckermeldung: St\xC3\xB6rung " + std::string(80, 'x'));
  EXPECT_EQ(mails[0].body, "Gr\xC3\xBC\xC3\x9F""e\nPort: LPT1:");
}

TEST_F(SmtpLibrary, HeaderInjectionFromSubjectOrRecipientIsImpossible) {
  SmtpSink sink;
  // The mail is still sent: the CR LF pairs in the subject add no header and no body text, so no
  // Bcc appears and the body is "real body" with one line end added.
  EXPECT_EQ(send(sink.port(), "admin@site.test", "Error\r\nBcc: other@site.test\r\n\r\nfake body", "real body", nullptr),
            SMTP_OK);
  // A recipient holding CR LF is refused before anything is sent, so only the first mail arrives.
  EXPECT_EQ(send(sink.port(), "admin@site.test\r\nRCPT TO:<other@site.test>", "s", "b", nullptr), SMTP_BAD_ARGUMENT);
  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"admin@site.test"});
  EXPECT_EQ(std::count(mails[0].header_names.begin(), mails[0].header_names.end(), "Bcc"), 0);
  EXPECT_EQ(mails[0].body, "real body\n");
}

TEST_F(SmtpLibrary, ReportArrivesAsAttachmentUnderItsName) {
  SmtpSink sink;
  const std::string report = "\"ID\",\"Model\"\r\n\"1\",\"Velmora QZ-481\",\r\n";
  ASSERT_EQ(send(sink.port(), "admin@site.test", "[Zentari] Local Devices Report (CSV Format)", report.c_str(),
                 "localdevice_log.csv"),
            SMTP_OK);
  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].subject, "[Zentari] Local Devices Report (CSV Format)");
  ASSERT_EQ(mails[0].attachment_names, std::vector<std::string>{"localdevice_log.csv"});
  // The attachment arrives byte for byte with its CR LF pairs, unlike the body, which arrives with
  // LF only.
  EXPECT_EQ(mails[0].attachments[0], report);
}

TEST_F(SmtpLibrary, StartTlsAndImplicitTlsWithAuthentication) {
  struct Case {
    SmtpSink::Security security;
    int encryption;
  };
  for (const Case c : {Case{SmtpSink::Security::StartTls, SMTP_ENCRYPTION_STARTTLS},
                       Case{SmtpSink::Security::ImplicitTls, SMTP_ENCRYPTION_SSL}}) {
    SmtpSink sink({c.security, "mailer", "s3cret", ""});
    EXPECT_EQ(check(sink.port(), 1, "mailer", "s3cret", c.encryption, 0), SMTP_OK);
    EXPECT_EQ(check(sink.port(), 1, "mailer", "wrong", c.encryption, 0), SMTP_AUTH_FAILED);
    // The certificate was made for the test and is trusted by nobody.
    EXPECT_EQ(check(sink.port(), 1, "mailer", "s3cret", c.encryption, 1), SMTP_CERTIFICATE_FAILED);
    EXPECT_EQ(send(sink.port(), "admin@site.test", "over TLS", "secret body", nullptr, 1, "mailer", "s3cret",
                   c.encryption),
              SMTP_OK);
    EXPECT_EQ(send(sink.port(), "admin@site.test", "refused", "b", nullptr, 1, "mailer", "wrong", c.encryption),
              SMTP_AUTH_FAILED);
    auto mails = sink.mails();
    // Only the send with the right password arrives; the refused one leaves nothing behind.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "over TLS");
  }
}

TEST_F(SmtpLibrary, FailuresGiveTheirResultCodes) {
  SmtpSink plain;
  // STARTTLS required but not offered; TLS spoken to a plain server.
  EXPECT_EQ(check(plain.port(), 0, "", "", SMTP_ENCRYPTION_STARTTLS, 0), SMTP_ENCRYPTION_UNSUPPORTED);
  EXPECT_EQ(check(plain.port(), 0, "", "", SMTP_ENCRYPTION_SSL, 0), SMTP_ENCRYPTION_UNSUPPORTED);
  // A recipient the server refuses.
  EXPECT_EQ(send(plain.port(), "nobody@refused.test", "s", "b", nullptr), SMTP_REFUSED);
  EXPECT_EQ(send(plain.port(), "", "s", "b", nullptr), SMTP_BAD_ARGUMENT);
  // A name holding a slash is neither a host name nor a dotted address, so it is refused before
  // any connection is made.
  EXPECT_EQ(check_("bad/name", plain.port(), 5, 0, 0, nullptr, "", "", nullptr, 110, 0, 0, 0, 0, 0), SMTP_BAD_ARGUMENT);

  // A port nobody listens on: take a free one and close it again.
  int closed_port = 0;
  {
    // Port 0 lets the system pick a free port; the listener is destroyed at the closing brace, so
    // that port then has no listener.
    auto listener = platform::net::TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    closed_port = listener->port();
  }
  EXPECT_EQ(check(closed_port, 0, "", "", 0, 0), SMTP_CONNECT_FAILED);
  EXPECT_EQ(send(closed_port, "admin@site.test", "s", "b", nullptr), SMTP_CONNECT_FAILED);
}

TEST_F(SmtpLibrary, AuthenticationTheServerCannotDoSendsNothing) {
  struct Case {
    const char* offer;
    int result;
  };
  for (const Case c : {Case{"none", SMTP_AUTH_UNSUPPORTED}, Case{"unusable", SMTP_AUTH_METHOD_UNSUPPORTED}}) {
    SmtpSink sink({zentari_test::SmtpSecurity::Plain, "mailer", "s3cret", c.offer});
    EXPECT_EQ(check(sink.port(), 1, "mailer", "s3cret", 0, 0), c.result) << c.offer;
    EXPECT_EQ(send(sink.port(), "admin@site.test", "s", "b", nullptr, 1, "mailer", "s3cret"), c.result) << c.offer;
    EXPECT_TRUE(sink.mails().empty()) << c.offer;  // never sent without the authentication asked for
    // The same sink still accepts a check without authentication, so the earlier failures came
    // from authentication alone.
    EXPECT_EQ(check(sink.port(), 0, "", "", 0, 0), SMTP_OK) << c.offer;
  }
}

TEST_F(SmtpLibrary, AServerThatNeverAnswersEndsWithinTheCallersBound) {
  // The connection is taken by the listener's backlog; no greeting ever comes.
  auto silent = platform::net::TcpListener::listen("127.0.0.1", 0);
  ASSERT_TRUE(silent);
  // No accept is ever called, so the connection waits in the backlog and the check must stop with
  // SMTP_TIMED_OUT.
  EXPECT_EQ(check(silent->port(), 1, "u", "p", 0, 0), SMTP_TIMED_OUT);  // authenticated checks wait 5 s
}

}  // namespace
