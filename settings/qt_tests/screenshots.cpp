// Renders every dialog of the settings program from a prepared machine to PNG files, so that a
// person can look at them: zencfg_screenshots OUTPUT_FOLDER. Run on Qt's offscreen platform;
// QT_SCALE_FACTOR=2 renders them at 200 %.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "account_window.h"
#include "notification_windows.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "schedule_windows.h"
#include "zencfg_window.h"

namespace {

using namespace zencfg;

// The service reports Running, so the main dialog is drawn with a running agent.
class RunningService : public ServiceControl {
 public:
  std::optional<ServiceState> query(const std::string&) override { return ServiceState::Running; }
  bool start(const std::string&) override { return true; }
  bool stop(const std::string&) override { return true; }
};
class NoObjects : public NamedObjects {
 public:
  bool exists(const std::string&) override { return false; }
  bool free_to_take(const std::string&) override { return true; }
};
// Claims every start succeeded without starting anything.
class NoStarts : public ProgramStarter {
 public:
  bool start(const std::string&) override { return true; }
};
// No message box ever appears. Each ok_cancel and yes_no answers false, so any confirmation in a
// captured dialog is declined.
class SilentPrompter : public qt::Prompter {
 public:
  void inform(QWidget*, const QString&, qt::PromptIcon) override {}
  bool ok_cancel(QWidget*, const QString&, qt::PromptIcon) override { return false; }
  bool yes_no(QWidget*, const QString&) override { return false; }
};
// Reports the check as unavailable, so no mail server is contacted while the account window is
// drawn.
class NoCheck : public MailServerChecker {
 public:
  int check(const SmtpAccountRecord&) override { return kCheckUnavailable; }
};

// The widget is sized and shown, and pending events are processed before grab(). This gives the
// layout and painting a chance to finish, so the PNG is not blank or half laid out. It prints
// "wrote" or "FAILED" with the path, and hides the widget again so the next window is captured on
// its own.
bool save(QWidget& widget, const std::string& folder, const char* name) {
  widget.adjustSize();
  widget.show();
  QApplication::processEvents();
  const std::string path = platform::fs::join(folder, name);
  const bool ok = widget.grab().save(QString::fromStdString(path));
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  widget.hide();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Returns 2 on wrong usage, which keeps it apart from 1, the result when a capture failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: zencfg_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = argv[1];
  // The output folder is created up front so that every save() has somewhere to write.
  platform::fs::make_directories(out);
  QApplication app(argc, argv);

  // A temporary folder holds the registry and ini files, so the shots never read or change the
  // real machine's settings.
  platform::fs::TempDirectory dir("zencfg-shots");
  const auto registry_owner = platform::registry_or_unavailable(platform::Machine(dir.path()).open_registry());
  platform::Registry& registry = *registry_owner;
  ravlin::SettingsRegistry settings(registry);
  settings.WriteNumber("Port Number", 11562);
  settings.WriteString("Location", "Second floor, print room");
  settings.WriteString("Contact", "Facilities desk, ext. 4410");
  const std::string mailer_path = platform::fs::join(dir.path(), "Dovrin.ini");
  const std::string rules_path = platform::fs::join(dir.path(), "kalvi.ini");
  // The credential library path is passed along, which EncryptCredential below needs.
  zentari::CMailerIni mailer(mailer_path, std::string(ZENTARI_INSTALL_DIR) + "/RIRARER.dll");
  mailer.WriteString(zentari::mailer_entry::kSmtpServerAddress, "mail.example.com");
  mailer.WriteInt(zentari::mailer_entry::kSmtpServerPortNumber, 587);
  mailer.WriteString(zentari::mailer_entry::kFromAddress, "printers@example.com");
  mailer.WriteBool(zentari::mailer_entry::kNotification, 1);
  mailer.WriteString(zentari::mailer_entry::kNotificationEmailAddress, "helpdesk@example.com");
  mailer.WriteBool(zentari::mailer_entry::kEmailReport, 1);
  mailer.WriteString(zentari::mailer_entry::kReportEmailAddress, "fleet-reports@example.com");
  mailer.WriteString(zentari::mailer_entry::kReportFormat, "CSV");
  mailer.WriteInt(zentari::mailer_entry::kEmailDelay, 2, 1);
  mailer.WriteBool(zentari::mailer_entry::kEmailSendOnce, 0, 1);
  mailer.WriteBool(zentari::mailer_entry::kEmailSend, 0, 9);
  mailer.WriteInt(zentari::mailer_entry::kAuthType, 1);
  mailer.WriteInt(zentari::mailer_entry::kEncryptionType, 2);
  std::string stored;
  // The credential is encrypted into `stored`, and only that text goes into the ini. The same
  // string is reused for the password.
  mailer.EncryptCredential("printers", zentari::kUserNameCredentialKey, stored);
  mailer.WriteString(zentari::mailer_entry::kUserName, stored);
  mailer.EncryptCredential("s3cret", zentari::kPassWordCredentialKey, stored);
  mailer.WriteString(zentari::mailer_entry::kPassWord, stored);
  // The list treats the Notification rule differently from the Ravlin rules: the test shows a
  // Notification rule alone gives an empty schedule list. The three Ravlin rules below fill the
  // schedule list.
  platform::ini::write_string(rules_path, "RULES", "D*/*/*_*:40\t", " orvek.exe Notification");
  platform::ini::write_string(rules_path, "RULES", "W1_8:30\t", " orvek.exe Ravlin");
  platform::ini::write_string(rules_path, "RULES", "D*/*/15_07:00\t", " orvek.exe Ravlin");
  platform::ini::write_string(rules_path, "RULES", "D*/*/*_18:45\t", " orvek.exe Ravlin");

  RunningService services;
  NoObjects objects;
  NoStarts starter;
  SilentPrompter prompter;
  qt::DialogEnvironment env{settings, mailer, rules_path, services, objects, starter, prompter,
                            std::make_shared<NoCheck>()};
  // Every failed save clears this flag, but capturing goes on, so one bad window does not stop the
  // remaining shots.
  bool ok = true;
  {
    // Each window lives in its own block, so it is destroyed before the next one is built.
    qt::ZencfgWindow window(env);
    ok &= save(window, out, "zencfg-main.png");
  }
  {
    qt::ScheduleListWindow window(env);
    ok &= save(window, out, "zencfg-schedule.png");
    // Takes the first listed rule for the editor shot. This needs at least one Ravlin rule, which
    // the writes above provide.
    ScheduleEntry entry = window.behaviour().editable().front();
    CSCheduleUI editor(false, entry);
    qt::ScheduleEditorWindow editor_window(editor);
    ok &= save(editor_window, out, "zencfg-schedule-setting.png");
  }
  {
    qt::NotificationWindow window(env);
    ok &= save(window, out, "zencfg-notification.png");
    CNtfAdminSubDlg sub({1, 2, false});
    qt::NotificationSubWindow sub_window(sub, prompter);
    ok &= save(sub_window, out, "zencfg-notification-setting.png");
  }
  {
    qt::AccountWindow window(env, "mail.example.com", 587);
    ok &= save(window, out, "zencfg-account.png");
  }
  // Returns 0 only when every PNG was written.
  return ok ? 0 : 1;
}
