// The account dialog against a real SMTP server on 127.0.0.1 through the real SMTP component: the
// check passes with the right password and stores the account; a wrong password shows the
// authentication message and stores nothing.
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "smtp_account_dlg.h"
#include "support/smtp_sink.h"

namespace zencfg {
namespace {

using test_support::SettingsFixture;

// Records what the dialog shows: fields() returns whatever show_fields last stored, so the test
// edits current between steps and the dialog reads those edits on its next call. Enables are
// ignored.
class RecordingAccountView : public AccountView {
 public:
  AccountFields current;
  // Every message the dialog shows, in order. The wrong password must add exactly one message and
  // the right one must add none.
  std::vector<std::string> messages;
  AccountFields fields() const override { return current; }
  void show_fields(const AccountFields& f) override { current = f; }
  void apply_enables(const AccountEnables&) override {}
  void show_message(const std::string& text) override { messages.push_back(text); }
};

using AccountServerCheck = SettingsFixture;

// The wrong password goes first. The check must fail and leave the mailer file absent, so the
// later success shows the file is written only after a passing check.
TEST_F(AccountServerCheck, RightPasswordIsStoredWrongOneIsRefused) {
  zentari_test::SmtpSink sink({zentari_test::SmtpSecurity::StartTls, "mailer", "s3cret", ""});
  LibraryMailServerChecker checker(std::string(ZENTARI_INSTALL_DIR) + "/DuDEDO.dll");
  RecordingAccountView view;
  CSmtpAccountSettingDlg dialog(mailer_, view, "127.0.0.1", sink.port());
  dialog.open();
  view.current.auth = AuthChoice::SmtpAuth;
  view.current.user = "mailer";
  view.current.password = view.current.password_confirm = "wrong";
  view.current.encryption = EncryptionChoice::Tls;

  // prepare_ok must choose the CheckServer step. The record it then builds goes to the real
  // checker, and the checker's result goes back to finish_check, which gives the dialog's answer.
  ASSERT_EQ(dialog.prepare_ok(), CSmtpAccountSettingDlg::OkStep::CheckServer);
  EXPECT_FALSE(dialog.finish_check(checker.check(dialog.record())));
  EXPECT_EQ(view.messages, (std::vector<std::string>{"Failed to authenticate."}));
  EXPECT_FALSE(platform::fs::exists(mailer_path_));

  view.current.password = view.current.password_confirm = "s3cret";
  ASSERT_EQ(dialog.prepare_ok(), CSmtpAccountSettingDlg::OkStep::CheckServer);
  EXPECT_TRUE(dialog.finish_check(checker.check(dialog.record())));
  EXPECT_EQ(view.messages.size(), 1u);
  std::string password;
  // The password is stored encrypted, so it is decrypted with the credential key before the
  // comparison. A missing key reads as an empty value and fails the comparison.
  mailer_.DecryptCredential(file_value("SMTPSERVER", "Pass Word").value_or(""), zentari::kPassWordCredentialKey,
                            password);
  EXPECT_EQ(password, "s3cret");
  EXPECT_EQ(file_value("SMTPSERVER", "Encryption Type"), "2");
  EXPECT_EQ(file_value("SMTPSERVER", "Auth Type"), "1");
}

}  // namespace
}  // namespace zencfg
