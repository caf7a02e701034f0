// The SMTP account dialog: opening, the live rules, OK's checks, the server check and what is
// stored, and the check's call into the SMTP component.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/environment.h"
#include "settings_fixture.h"
#include "smtp_account_dlg.h"

namespace zencfg {
namespace {

using test_support::SettingsFixture;

// The view double keeps a single field set: show_fields overwrites current and fields returns it,
// so a test types by editing current, and the dialog reacts only when on_controls_changed or an OK
// step runs.
class FakeAccountView : public AccountView {
 public:
  AccountFields current;
  AccountEnables enabled;
  std::vector<std::string> messages;
  AccountFields fields() const override { return current; }
  void show_fields(const AccountFields& f) override { current = f; }
  void apply_enables(const AccountEnables& e) override { enabled = e; }
  // Messages are kept in order, so a test can check that exactly one was shown.
  void show_message(const std::string& text) override { messages.push_back(text); }
};

class FakeChecker : public MailServerChecker {
 public:
  int result = 0;
  std::vector<SmtpAccountRecord> checked;
  // Keeps each record it receives and returns result, which is 0 unless a test sets it.
  int check(const SmtpAccountRecord& record) override {
    checked.push_back(record);
    return result;
  }
};

class AccountTest : public SettingsFixture {
 protected:
  FakeAccountView view_;
  FakeChecker checker_;
  std::unique_ptr<CSmtpAccountSettingDlg> dialog_;

  // Builds a new dialog on the fixture's mailer file and view; open then fills view_.current from
  // the file and the given server and port, which discards any earlier edits.
  void open(const std::string& server = "mail.example.com", int port = 25) {
    dialog_ = std::make_unique<CSmtpAccountSettingDlg>(mailer_, view_, server, port);
    dialog_->open();
  }
  // OK as the view runs it: the first half, the check, the second half. True when it closed with OK.
  CSmtpAccountSettingDlg::OkStep press_ok(bool* closed_ok = nullptr) {
    const auto step = dialog_->prepare_ok();
    // Stays false unless the check ran, so CloseAsCancel and StayOpen both report not closed.
    bool ok = false;
    // The checker is called only for CheckServer, with the record the dialog built, and its code
    // goes straight to finish_check.
    if (step == CSmtpAccountSettingDlg::OkStep::CheckServer) ok = dialog_->finish_check(checker_.check(dialog_->record()));
    if (closed_ok != nullptr) *closed_ok = ok;
    return step;
  }
  void store_credentials(const std::string& user, const std::string& password) {
    std::string stored;
    // User name and password are encrypted under different keys and written to User Name and Pass
    // Word, as a previous save would leave them.
    ASSERT_EQ(mailer_.EncryptCredential(user, zentari::kUserNameCredentialKey, stored), zentari::CredentialResult::Ok);
    set_file_value("SMTPSERVER", "User Name", stored);
    ASSERT_EQ(mailer_.EncryptCredential(password, zentari::kPassWordCredentialKey, stored),
              zentari::CredentialResult::Ok);
    set_file_value("SMTPSERVER", "Pass Word", stored);
  }
  void choose_auth(AuthChoice choice) {
    view_.current.auth = choice;
    // The dialog recomputes its enables only on this call, so the new choice reaches the view at
    // once.
    dialog_->on_controls_changed();
  }
};

TEST_F(AccountTest, OpeningWithAStoredAccountShowsItDecrypted) {
  store_credentials("printers", "s3cret");
  // Auth Type 1 opens as SMTP-AUTH and Encryption Type 2 as TLS; the confirm field gets the stored
  // password, and domain stays disabled because NTLM is off.
  set_file_value("SMTPSERVER", "Auth Type", "1");
  set_file_value("SMTPSERVER", "Encryption Type", "2");
  set_file_value("SMTPSERVER", "Use Certificate", "1");
  open();
  EXPECT_EQ(view_.current.auth, AuthChoice::SmtpAuth);
  EXPECT_EQ(view_.current.user, "printers");
  EXPECT_EQ(view_.current.password, "s3cret");
  EXPECT_EQ(view_.current.password_confirm, "s3cret");
  EXPECT_EQ(view_.current.encryption, EncryptionChoice::Tls);
  EXPECT_TRUE(view_.current.verify_certificate);
  EXPECT_TRUE(view_.enabled.ok);
  EXPECT_TRUE(view_.enabled.auth_group);
  EXPECT_FALSE(view_.enabled.domain);
  EXPECT_TRUE(view_.enabled.verify_certificate);
}

TEST_F(AccountTest, DamagedValuesOpenAsNone) {
  // A user that is not hex decrypts to nothing, 7 is no encryption choice and x no number, so each
  // falls back to None, and with no encryption the certificate box is disabled.
  set_file_value("SMTPSERVER", "User Name", "not hex at all");
  set_file_value("SMTPSERVER", "Encryption Type", "7");
  set_file_value("SMTPSERVER", "Auth Type", "x");
  open();
  EXPECT_EQ(view_.current.user, "");
  EXPECT_EQ(view_.current.auth, AuthChoice::None);
  EXPECT_EQ(view_.current.encryption, EncryptionChoice::None);
  EXPECT_FALSE(view_.enabled.verify_certificate);
}

TEST_F(AccountTest, LiveRulesFollowTheChoices) {
  open();
  EXPECT_FALSE(view_.enabled.auth_group);
  EXPECT_TRUE(view_.enabled.ok);
  choose_auth(AuthChoice::SmtpAuth);
  EXPECT_TRUE(view_.enabled.auth_group);
  // OK needs both password fields non-empty; a mismatch such as a against b still enables OK and
  // is refused only when OK is pressed.
  EXPECT_FALSE(view_.enabled.ok) << "no password stored";
  view_.current.password = "a";
  dialog_->on_controls_changed();
  EXPECT_FALSE(view_.enabled.ok);
  view_.current.password_confirm = "b";
  dialog_->on_controls_changed();
  EXPECT_TRUE(view_.enabled.ok);
  view_.current.use_ntlm = true;
  dialog_->on_controls_changed();
  EXPECT_TRUE(view_.enabled.domain);
  view_.current.encryption = EncryptionChoice::Ssl;
  dialog_->on_controls_changed();
  EXPECT_TRUE(view_.enabled.verify_certificate);
  choose_auth(AuthChoice::None);
  EXPECT_FALSE(view_.enabled.domain);
  EXPECT_TRUE(view_.enabled.ok);
}

// change spoils one field of an otherwise valid account; message is the only text the dialog may
// show for it.
struct RefusalCase {
  const char* name;
  std::function<void(AccountFields&)> change;
  const char* message;
};

TEST_F(AccountTest, OkRefusesBadInputAndStoresNothing) {
  const RefusalCase cases[] = {
      {"mismatch", [](AccountFields& f) { f.password_confirm = "s3creT"; },
       "Authentication password: The two password entries did not agree! Please re-enter."},
      {"ntlm blank domain", [](AccountFields& f) { f.use_ntlm = true; f.domain = "   "; }, "Invalid Domain Name"},
      {"no user", [](AccountFields& f) { f.user = ""; }, "User Name is invalid."},
      {"no server", [](AccountFields& f) { f.server = ""; },
       "The send e-mail server name is invalid. Please specify the server name using no more than 64 ASCII characters."},
      {"long server", [](AccountFields& f) { f.server = std::string(65, 's'); }, "Enter no more than 64 characters."},
      {"long user", [](AccountFields& f) { f.user = std::string(33, 'u'); }, "Enter no more than 32 characters."},
      {"long domain", [](AccountFields& f) { f.domain = std::string(16, 'd'); }, "Enter no more than 15 characters."},
      {"port", [](AccountFields& f) { f.port = "0"; }, "Enter an integer between 1 and 65535."},
      {"no port", [](AccountFields& f) { f.port = "x"; }, "Enter an integer."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reopens the dialog and clears messages, so only this case's message is counted.
    open();
    view_.messages.clear();
    choose_auth(AuthChoice::SmtpAuth);
    view_.current.user = "printers";
    view_.current.password = view_.current.password_confirm = "s3cret";
    c.change(view_.current);
    // Limits traced from the cases: server at most 64 characters, user 32, domain 15, port an
    // integer from 1 to 65535, and a blank domain is refused when NTLM is on.
    EXPECT_EQ(press_ok(), CSmtpAccountSettingDlg::OkStep::StayOpen);
    EXPECT_EQ(view_.messages, (std::vector<std::string>{c.message}));
  }
  // No refusal reached the check or created the mailer file.
  EXPECT_TRUE(checker_.checked.empty());
  EXPECT_FALSE(platform::fs::exists(mailer_path_));
}

TEST_F(AccountTest, NothingChangedClosesAsCancelWithoutACheck) {
  store_credentials("printers", "s3cret");
  set_file_value("SMTPSERVER", "Auth Type", "1");
  const std::string before = file_bytes(mailer_path_);
  open();
  // With the stored values untouched, OK closes as Cancel, skips the check and leaves the file
  // byte for byte.
  EXPECT_EQ(press_ok(), CSmtpAccountSettingDlg::OkStep::CloseAsCancel);
  EXPECT_TRUE(checker_.checked.empty());
  EXPECT_EQ(file_bytes(mailer_path_), before);
}

TEST_F(AccountTest, OnlyTheCertificateBoxChangedWithNone) {
  store_credentials("printers", "s3cret");
  open("mail.example.com", 587);
  view_.current.verify_certificate = true;
  bool closed_ok = false;
  // Changing only the certificate box still counts as a change and goes through the check, with
  // auth type 0 and the port given at open.
  EXPECT_EQ(press_ok(&closed_ok), CSmtpAccountSettingDlg::OkStep::CheckServer);
  EXPECT_TRUE(closed_ok);
  ASSERT_EQ(checker_.checked.size(), 1u);
  EXPECT_EQ(checker_.checked[0].auth_type, 0);
  EXPECT_EQ(checker_.checked[0].server, "mail.example.com");
  EXPECT_EQ(checker_.checked[0].port, 587);
  EXPECT_TRUE(checker_.checked[0].verify_certificate);
  // A successful save writes all seven account keys, including those whose values did not change.
  for (const char* key : {"Auth Type", "User Name", "Pass Word", "Domain Name", "Use NTLM", "Encryption Type",
                          "Use Certificate"}) {
    EXPECT_TRUE(file_value("SMTPSERVER", key).has_value()) << key;
  }
  EXPECT_EQ(file_value("SMTPSERVER", "Use Certificate"), "1");
  EXPECT_EQ(file_value("SMTPSERVER", "Auth Type"), "0");
  std::string user;
  // The stored user still decrypts, so choosing None does not erase the account.
  mailer_.DecryptCredential(*file_value("SMTPSERVER", "User Name"), zentari::kUserNameCredentialKey, user);
  EXPECT_EQ(user, "printers") << "choosing None keeps the stored account";
  // Server address and From Address are not written here; the server and port go back to the
  // caller through server() and port().
  EXPECT_FALSE(file_value("SMTPSERVER", "SMTP Server Address").has_value());
  EXPECT_FALSE(file_value("SMTPSERVER", "From Address").has_value());
}

TEST_F(AccountTest, AccountIsStoredEncryptedOnlyAfterASuccessfulCheck) {
  open("mail.example.com", 25);
  choose_auth(AuthChoice::SmtpAuth);
  view_.current.server = "smtp.example.com";
  view_.current.port = "2525";
  view_.current.user = "printers";
  view_.current.password = view_.current.password_confirm = "s3cret";
  view_.current.use_ntlm = true;
  view_.current.domain = "OFFICE";
  // A failing code keeps the dialog open with its message and stores nothing, and the same dialog
  // can be pressed again.
  checker_.result = 259;
  bool closed_ok = true;
  press_ok(&closed_ok);
  EXPECT_FALSE(closed_ok);
  EXPECT_EQ(view_.messages, (std::vector<std::string>{"Failed to authenticate."}));
  EXPECT_FALSE(platform::fs::exists(mailer_path_));

  checker_.result = 0;
  press_ok(&closed_ok);
  EXPECT_TRUE(closed_ok);
  EXPECT_EQ(dialog_->server(), "smtp.example.com");
  EXPECT_EQ(dialog_->port(), 2525);
  const SmtpAccountRecord& sent = checker_.checked.back();
  EXPECT_EQ(sent.user, "printers");
  EXPECT_EQ(sent.password, "s3cret");
  EXPECT_EQ(sent.domain, "OFFICE");
  EXPECT_TRUE(sent.use_ntlm);
  const std::string stored_password = *file_value("SMTPSERVER", "Pass Word");
  // The password is stored as 32 characters that do not contain the clear text, and the password
  // key decrypts it back.
  EXPECT_EQ(stored_password.size(), 32u);
  EXPECT_EQ(stored_password.find("s3cret"), std::string::npos);
  std::string clear;
  EXPECT_EQ(mailer_.DecryptCredential(stored_password, zentari::kPassWordCredentialKey, clear),
            zentari::CredentialResult::Ok);
  EXPECT_EQ(clear, "s3cret");
  EXPECT_EQ(file_value("SMTPSERVER", "Auth Type"), "1");
  EXPECT_EQ(file_value("SMTPSERVER", "Use NTLM"), "1");
  EXPECT_EQ(file_value("SMTPSERVER", "Domain Name"), "OFFICE");
  // No encryption was chosen, so Encryption Type is written as 0.
  EXPECT_EQ(file_value("SMTPSERVER", "Encryption Type"), "0");
}

TEST(AccountMessages, ResultCodes) {
  // Pairs of code and expected message: 0 gives the empty string, several codes share a message,
  // and the unlisted codes tried here, 516, 600 and -2, give Internal Error.
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {80, "Server does not support the specified encryption type."},
      {81, "Failed to verify server certificate."},
      {256, "The server does not support SMTP-AUTH."},
      {257, "The server does not support the authentication method that is available Zentari."},
      {258, "Failed to authenticate."},
      {259, "Failed to authenticate."},
      {260, "The server does not support APOP authentication."},
      {512, "Failed to access the SMTP server."},
      {515, "Failed to access the SMTP server."},
      {768, "Failed to access the POP server."},
      {771, "Failed to access the POP server."},
      {516, "Internal Error"},
      {600, "Internal Error"},
      {-2, "Internal Error"},
  };
  for (const auto& [code, message] : cases) EXPECT_EQ(check_result_message(code), message) << code;
}

TEST_F(AccountTest, MissingComponentLeavesTheDialogOpenSilently) {
  open();
  view_.current.encryption = EncryptionChoice::Ssl;
  ASSERT_EQ(dialog_->prepare_ok(), CSmtpAccountSettingDlg::OkStep::CheckServer);
  // Points at a library that does not exist in the temporary folder.
  LibraryMailServerChecker missing(platform::fs::join(dir_.path(), "DuDEDO.dll"));
  // The failed load makes finish_check refuse with no message and without writing the file.
  EXPECT_FALSE(dialog_->finish_check(missing.check(dialog_->record())));
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_FALSE(platform::fs::exists(mailer_path_));
}

TEST_F(AccountTest, UnreadableStoredCredentialsAreKeptNotErased) {
  // Stored with a working crypto component, opened and saved without one.
  store_credentials("printers", "s3cret");
  const std::string stored_user = *file_value("SMTPSERVER", "User Name");
  const std::string stored_password = *file_value("SMTPSERVER", "Pass Word");
  // Points at a crypto library path in the temporary folder, which holds no library, so nothing
  // can be decrypted or encrypted.
  zentari::CMailerIni without_crypto(mailer_path_, platform::fs::join(dir_.path(), "RIRARER.dll"));
  CSmtpAccountSettingDlg dialog(without_crypto, view_, "mail.example.com", 25);
  dialog.open();
  // The stored user cannot be read, so the field opens empty.
  EXPECT_EQ(view_.current.user, "");
  view_.current.encryption = EncryptionChoice::Tls;
  ASSERT_EQ(dialog.prepare_ok(), CSmtpAccountSettingDlg::OkStep::CheckServer);
  // The check is skipped by passing 0 straight to finish_check; the save keeps both unreadable
  // stored values exactly as they were.
  EXPECT_TRUE(dialog.finish_check(0));
  EXPECT_EQ(file_value("SMTPSERVER", "User Name"), stored_user);
  EXPECT_EQ(file_value("SMTPSERVER", "Pass Word"), stored_password);

  // A new password cannot be stored without the component: refused, nothing written.
  view_.current.auth = AuthChoice::SmtpAuth;
  view_.current.user = "other";
  view_.current.password = view_.current.password_confirm = "new";
  ASSERT_EQ(dialog.prepare_ok(), CSmtpAccountSettingDlg::OkStep::CheckServer);
  // The new password cannot be encrypted, so the save is refused and Pass Word and Auth Type keep
  // what the earlier save wrote.
  EXPECT_FALSE(dialog.finish_check(0));
  EXPECT_EQ(file_value("SMTPSERVER", "Pass Word"), stored_password);
  EXPECT_EQ(file_value("SMTPSERVER", "Auth Type"), "0");
}

// The check's call into the component: argument order, what is left out, and the result.
class ComponentCallTest : public SettingsFixture {
 protected:
  // Log file the recording library writes to; SetUp passes its path through ZENCFG_TEST_SMTP_LOG.
  std::string log_ = platform::fs::join(dir_.path(), "calls.log");
  // Loads the recording test library from ZENCFG_TEST_LIBRARY_DIR instead of a real SMTP
  // component.
  LibraryMailServerChecker checker_{std::string(ZENCFG_TEST_LIBRARY_DIR) + "/RecordingSmtp.dll"};
  void SetUp() override { platform::set_environment_variable("ZENCFG_TEST_SMTP_LOG", log_); }
  // Clears both variables, so a forced result or log path does not reach later tests.
  void TearDown() override {
    platform::set_environment_variable("ZENCFG_TEST_SMTP_LOG", std::nullopt);
    platform::set_environment_variable("ZENCFG_TEST_SMTP_RESULT", std::nullopt);
  }
};

TEST_F(ComponentCallTest, ArgumentsInTheirOrder) {
  SmtpAccountRecord record;
  record.server = "mail.example.com";
  record.port = 587;
  record.auth_type = 0;
  record.user = "printers";
  record.password = "s3cret";
  record.domain = "OFFICE";
  record.encryption = 2;
  record.verify_certificate = true;
  EXPECT_EQ(checker_.check(record), 0);
  record.auth_type = 1;
  record.use_ntlm = true;
  // The test expects the library to return the number set here, 258, while the first call, with
  // the variable unset, returned 0.
  platform::set_environment_variable("ZENCFG_TEST_SMTP_RESULT", "258");
  EXPECT_EQ(checker_.check(record), 258);
  // Each check runs between WinsockStart and WinsockClose; with auth type 0 the domain is sent as
  // <null> and user and password as empty strings although the record holds them, while auth type
  // 1 passes all three, and the other fields are the same in both calls.
  EXPECT_EQ(file_bytes(log_),
            "WinsockStart\n"
            "CheckMailServerEx \"mail.example.com\" 587 30 0 0 <null> \"\" \"\" <null> 110 0 2 1 0 0\n"
            "WinsockClose\n"
            "WinsockStart\n"
            "CheckMailServerEx \"mail.example.com\" 587 30 1 1 \"OFFICE\" \"printers\" \"s3cret\" <null> 110 0 2 1 0 0\n"
            "WinsockClose\n");
}

}  // namespace
}  // namespace zencfg
