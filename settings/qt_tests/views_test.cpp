// The settings program's windows on Qt's offscreen platform: a window filled from a prepared
// machine shows the stored values, typing and OK store them, Cancel stores nothing; the account
// window stays responsive and can be cancelled while a server does not answer.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "account_window.h"
#include "notification_windows.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "schedule_windows.h"
#include "zencfg_window.h"

using namespace zencfg;

namespace {

// The credential library that CMailerIni loads for encrypting and decrypting the account's user
// name and password.
const std::string kCryptoLibrary = std::string(ZENTARI_INSTALL_DIR) + "/RIRARER.dll";

// Every service query fails. With NoObjects, query_agent_state then reports Down, which is why the
// main window shows "Zentari down" with the service button disabled.
class NoService : public ServiceControl {
 public:
  std::optional<ServiceState> query(const std::string&) override { return std::nullopt; }
  bool start(const std::string&) override { return false; }
  bool stop(const std::string&) override { return false; }
};
class NoObjects : public NamedObjects {
 public:
  bool exists(const std::string&) override { return false; }
  bool free_to_take(const std::string&) override { return true; }
};
// Keeps each command line and reports success, so tests can compare exactly which programs a
// dialog asked to start.
class RecordingStarter : public ProgramStarter {
 public:
  std::vector<std::string> started;
  bool start(const std::string& command_line) override {
    started.push_back(command_line);
    return true;
  }
};
// Collects the text of every message, confirmation and question. `answer` decides every
// confirmation, and it defaults to yes.
class ScriptedPrompter : public qt::Prompter {
 public:
  QStringList messages;
  bool answer = true;
  void inform(QWidget*, const QString& text, qt::PromptIcon) override { messages << text; }
  bool ok_cancel(QWidget*, const QString& text, qt::PromptIcon) override {
    messages << text;
    return answer;
  }
  bool yes_no(QWidget*, const QString& text) override {
    messages << text;
    return answer;
  }
};
// A checker that answers only when the test lets it.
class GatedChecker : public MailServerChecker {
 public:
  // Marks the check as begun, then blocks its thread until release() opens the gate. This lets a
  // test look at the window while a check is in flight. Once the gate is open, later checks return
  // the same result at once.
  int check(const SmtpAccountRecord&) override {
    std::unique_lock lock(mutex_);
    started_ = true;
    released_.wait(lock, [this] { return open_; });
    return result_;
  }
  // The result and the gate are set under the same lock that check() waits on, so the waiting
  // thread always reads this result and not the initial 0.
  void release(int result) {
    std::lock_guard lock(mutex_);
    result_ = result;
    open_ = true;
    released_.notify_all();
  }
  bool started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
  bool started_ = false;
  int result_ = 0;
};

// Everything one test works on, in its own folder.
struct Machine {
  // Members are built in declaration order, and each depends on the ones above it: the registry on
  // the folder, the settings on the registry, and env on all of them. Reordering them would hand
  // env unbuilt objects.
  platform::fs::TempDirectory dir{"zencfg-view"};
  std::unique_ptr<platform::Registry> registry_owner =
      platform::registry_or_unavailable(platform::Machine(dir.path()).open_registry());
  platform::Registry& registry = *registry_owner;
  ravlin::SettingsRegistry settings{registry};
  std::string mailer_path = platform::fs::join(dir.path(), "Dovrin.ini");
  std::string rules_path = platform::fs::join(dir.path(), "kalvi.ini");
  zentari::CMailerIni mailer{mailer_path, kCryptoLibrary};
  NoService services;
  NoObjects objects;
  RecordingStarter starter;
  ScriptedPrompter prompter;
  std::shared_ptr<GatedChecker> checker = std::make_shared<GatedChecker>();
  qt::DialogEnvironment env{settings, mailer, rules_path, services, objects, starter, prompter, checker};

  // Missing keys read as "<absent>", so a test can tell a key that was never written from an empty
  // value.
  QString value(const char* section, const char* key) const {
    std::string out;
    platform::ini::read_string(mailer_path, section, key, "<absent>", out);
    return QString::fromStdString(out);
  }
  // The whole ini text, or "" when the file does not exist. It is used to search for plain-text
  // secrets.
  std::string file() const { return platform::fs::read_file(mailer_path).value_or(""); }
};

// A missing object name aborts the whole run with qFatal, rather than failing later on a null
// pointer.
template <typename T>
T* child(QWidget& window, const char* name) {
  T* widget = window.findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("no widget %s", name);
  return widget;
}

// Clears the field by selecting all and pressing Delete, then types each character. The field's
// validator and length limit see the text as a user's typing would, so rejected characters are
// dropped (e.g. "12ab001" ends up "12001").
void retype(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Clicks a radio button or check box on its indicator (a click beyond its text hits nothing).
void click_indicator(QAbstractButton* button) {
  // Clicks 8 pixels in and halfway down, which lands on the indicator whatever the widget's width.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Runs `action` on the modal dialog that the next click opens.
void on_next_modal(std::function<void(QWidget*)> action) {
  // The zero-delay timer fires only once the event loop runs. The click that opens a modal dialog
  // blocks inside that dialog's own event loop, so the action then runs with the new dialog as the
  // active modal widget. The handler must be set up before the click, because the click does not
  // return until the dialog closes.
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) qFatal("no modal dialog opened");
    action(modal);
  });
}

}  // namespace

class ViewsTest : public QObject {
  Q_OBJECT

 private slots:
  // Only the port, location, server and format are stored. Every other field shows what the dialog
  // uses when nothing is stored, such as SMTP port 25 and "Not set" for the schedule.
  void mainWindowShowsStoredValuesAndOkStoresTypedOnes() {
    Machine m;
    m.settings.WriteNumber("Port Number", 12000);
    m.settings.WriteString("Location", "Print room");
    platform::ini::write_string(m.mailer_path, "SMTPSERVER", "SMTP Server Address", "mail.example.com");
    platform::ini::write_string(m.mailer_path, "REPORT", "Report Format", "CSV");
    qt::ZencfgWindow window(m.env);
    window.show();
    QCOMPARE(child<QLineEdit>(window, "agentPort")->text(), QStringLiteral("12000"));
    QCOMPARE(child<QLineEdit>(window, "location")->text(), QStringLiteral("Print room"));
    QCOMPARE(child<QLineEdit>(window, "smtpServer")->text(), QStringLiteral("mail.example.com"));
    QCOMPARE(child<QLineEdit>(window, "smtpPort")->text(), QStringLiteral("25"));
    QVERIFY(child<QRadioButton>(window, "csv")->isChecked());
    QCOMPARE(child<QLabel>(window, "serviceStatus")->text(), QStringLiteral("Zentari down"));
    QVERIFY(!child<QPushButton>(window, "serviceButton")->isEnabled());
    QCOMPARE(child<QLineEdit>(window, "schedule")->text(), QStringLiteral("Not set"));

    // Letters are refused as they are typed, so "12ab001" arrives as "12001".
    retype(child<QLineEdit>(window, "agentPort"), QStringLiteral("12ab001"));  // letters are not taken
    QCOMPARE(child<QLineEdit>(window, "agentPort")->text(), QStringLiteral("12001"));
    retype(child<QLineEdit>(window, "contact"), QStringLiteral("Ana"));
    retype(child<QLineEdit>(window, "reportAddress"), QStringLiteral("boss@example.com"));
    // The format buttons are exclusive, so checking XML unchecks CSV. OK then stores "XML".
    click_indicator(child<QRadioButton>(window, "xml"));
    QVERIFY(!child<QRadioButton>(window, "csv")->isChecked());
    QTest::mouseClick(child<QPushButton>(window, "ok"), Qt::LeftButton);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    std::uint32_t port = 0;
    QVERIFY(m.settings.ReadNumber("Port Number", port));
    QCOMPARE(port, 12001u);
    std::string contact;
    m.settings.ReadString("Contact", 256, contact);
    QCOMPARE(contact, std::string("Ana"));
    QCOMPARE(m.value("REPORT", "Email Address"), QStringLiteral("boss@example.com"));
    QCOMPARE(m.value("REPORT", "Report Format"), QStringLiteral("XML"));
  }

  // The SMTP port takes five characters, so "70000" gets in whole and is out of range. Still, OK
  // shows only one message: the empty agent port's "Enter an integer.". The dialog stops at the
  // first bad field, keeps itself open and focuses that field.
  void mainWindowRefusesABadPortAndCancelStoresNothing() {
    Machine m;
    qt::ZencfgWindow window(m.env);
    window.show();
    retype(child<QLineEdit>(window, "smtpPort"), QStringLiteral("70000"));
    QCOMPARE(child<QLineEdit>(window, "smtpPort")->text(), QStringLiteral("70000").left(5));
    retype(child<QLineEdit>(window, "agentPort"), QString());
    QTest::mouseClick(child<QPushButton>(window, "ok"), Qt::LeftButton);
    QCOMPARE(m.prompter.messages, QStringList{QStringLiteral("Enter an integer.")});
    QVERIFY(window.isVisible());
    QCOMPARE(window.focusWidget(), child<QLineEdit>(window, "agentPort"));
    retype(child<QLineEdit>(window, "location"), QStringLiteral("Somewhere"));
    QTest::mouseClick(child<QPushButton>(window, "cancel"), Qt::LeftButton);
    QCOMPARE(window.result(), int(QDialog::Rejected));
    // Cancel leaves both stores untouched: the mailer ini is never created and the Location value
    // is never written.
    QVERIFY(!platform::fs::exists(m.mailer_path));
    std::string location;
    QVERIFY(!m.settings.ReadString("Location", 256, location));
  }

  void sendNowAsksSavesAndStartsTheMonitor() {
    Machine m;
    qt::ZencfgWindow window(m.env);
    window.show();
    QTest::mouseClick(child<QPushButton>(window, "notificationSendNow"), Qt::LeftButton);
    // Exactly one program is started, with the notification command line. The first message the
    // user sees is the information text, and the main window stays open afterwards.
    QCOMPARE(m.starter.started, std::vector<std::string>{"orvek.exe notification"});
    QVERIFY(m.prompter.messages.value(0).startsWith(QStringLiteral("Zentari is now communicating")));
    QVERIFY(window.isVisible());
  }

  void accountSettingsHandTheServerFieldsBackToTheMainWindow() {
    Machine m;
    qt::ZencfgWindow window(m.env);
    window.show();
    retype(child<QLineEdit>(window, "smtpServer"), QStringLiteral("old.example.com"));
    // The account dialog opens with the server typed into the main window and the default port 25.
    // Its OK starts the check, which blocks until release(0) lets it pass.
    on_next_modal([&m](QWidget* modal) {
      auto* account = qobject_cast<qt::AccountWindow*>(modal);
      QVERIFY(account != nullptr);
      QCOMPARE(child<QLineEdit>(*account, "server")->text(), QStringLiteral("old.example.com"));
      QCOMPARE(child<QLineEdit>(*account, "port")->text(), QStringLiteral("25"));
      click_indicator(child<QRadioButton>(*account, "authSmtp"));
      retype(child<QLineEdit>(*account, "server"), QStringLiteral("smtp.example.com"));
      retype(child<QLineEdit>(*account, "port"), QStringLiteral("2525"));
      QTest::keyClicks(child<QLineEdit>(*account, "user"), QStringLiteral("printers"));
      QTest::keyClicks(child<QLineEdit>(*account, "password"), QStringLiteral("pw"));
      QTest::keyClicks(child<QLineEdit>(*account, "passwordConfirm"), QStringLiteral("pw"));
      QTest::mouseClick(child<QPushButton>(*account, "ok"), Qt::LeftButton);
      m.checker->release(0);
    });
    QTest::mouseClick(child<QPushButton>(window, "accountSettings"), Qt::LeftButton);
    // After the account dialog is accepted, its server and port show up in the main window's
    // fields.
    QCOMPARE(child<QLineEdit>(window, "smtpServer")->text(), QStringLiteral("smtp.example.com"));
    QCOMPARE(child<QLineEdit>(window, "smtpPort")->text(), QStringLiteral("2525"));
    // The account dialog never writes the server fields; the main dialog stores them on its OK.
    QCOMPARE(m.value("SMTPSERVER", "SMTP Server Address"), QStringLiteral("<absent>"));
    // The account dialog stores its own values at once: Auth Type becomes "1" after SMTP
    // authentication was chosen.
    QCOMPARE(m.value("SMTPSERVER", "Auth Type"), QStringLiteral("1"));
  }

  void scheduleListAddsThroughTheEditorAndOkWritesTheRules() {
    Machine m;
    // A Notification rule alone does not appear in the list, so the list starts empty. The rule
    // must still survive the rewrite on OK.
    platform::ini::write_string(m.rules_path, "RULES", "D*/*/*_*:40\t", " orvek.exe Notification");
    qt::ScheduleListWindow window(m.env);
    window.show();
    QCOMPARE(window.list()->count(), 0);
    on_next_modal([](QWidget* modal) {
      auto* editor = qobject_cast<qt::ScheduleEditorWindow*>(modal);
      QVERIFY(editor != nullptr);
      QCOMPARE(modal->windowTitle(), QStringLiteral("Schedule Setting"));
      // Hour index 8, minute index 2 and weekday index 1 give the entry shown below, "Every Week
      // (Mon.) (08:30)", and the rule key W1_8:30.
      editor->hours()->setCurrentIndex(8);
      editor->minutes()->setCurrentIndex(2);
      click_indicator(editor->weekly());
      editor->weekdays()->setCurrentIndex(1);
      QTest::mouseClick(child<QPushButton>(*editor, "ok"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(window, "add"), Qt::LeftButton);
    QCOMPARE(window.list()->count(), 1);
    QCOMPARE(window.list()->item(0)->text(), QStringLiteral("Every Week (Mon.) (08:30)"));
    QTest::mouseClick(child<QPushButton>(window, "ok"), Qt::LeftButton);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    const auto lines = platform::ini::section_lines(m.rules_path, "RULES");
    // The new rule is written after the existing Notification rule, which is kept unchanged.
    QCOMPARE(lines, (std::vector<std::string>{"D*/*/*_*:40= orvek.exe Notification", "W1_8:30= orvek.exe Ravlin"}));
    // Accepting the list starts the rules program once, with /R, after the rules are written.
    QCOMPARE(m.starter.started, std::vector<std::string>{".\\kalvi.exe /R"});
  }

  void scheduleListCancelWritesNothing() {
    Machine m;
    platform::ini::write_string(m.rules_path, "RULES", "D*/*/*_8:30\t", " orvek.exe Ravlin");
    const std::string before = platform::fs::read_file(m.rules_path).value_or("");
    qt::ScheduleListWindow window(m.env);
    window.show();
    window.list()->item(0)->setSelected(true);
    QVERIFY(child<QPushButton>(window, "delete")->isEnabled());
    QTest::mouseClick(child<QPushButton>(window, "delete"), Qt::LeftButton);
    QCOMPARE(window.list()->count(), 0);
    QTest::mouseClick(child<QPushButton>(window, "cancel"), Qt::LeftButton);
    // Deleting in the list is only in memory: Cancel leaves the rules file byte for byte as it was
    // and starts no program.
    QCOMPARE(platform::fs::read_file(m.rules_path).value_or(""), before);
    QVERIFY(m.starter.started.empty());
  }

  void notificationWindowShowsRowsAndOkStoresTheTicks() {
    Machine m;
    // The stored delay of 6 for error type 2 appears as "6 Hour/s" in row 2.
    platform::ini::write_string(m.mailer_path, "NOTIFICATION", "Email Delay 2", "6");
    qt::NotificationWindow window(m.env);
    window.show();
    QCOMPARE(window.rows()->topLevelItemCount(), kErrorTypeCount);
    QCOMPARE(window.rows()->topLevelItem(2)->text(1), QStringLiteral("6 Hour/s"));
    // Setting stays disabled until a row is current.
    QVERIFY(!child<QPushButton>(window, "setting")->isEnabled());
    // Unticking row 4 has to end up as "Email Send 4" = OFF. Row 3 is left ticked and stays ON.
    window.rows()->topLevelItem(4)->setCheckState(0, Qt::Unchecked);

    window.rows()->setCurrentItem(window.rows()->topLevelItem(2));
    QVERIFY(child<QPushButton>(window, "setting")->isEnabled());
    on_next_modal([](QWidget* modal) {
      auto* sub = qobject_cast<qt::NotificationSubWindow*>(modal);
      QVERIFY(sub != nullptr);
      // The delay field takes at most five characters, so "123456" becomes "12345".
      retype(sub->delay(), QStringLiteral("123456"));
      QCOMPARE(sub->delay()->text(), QStringLiteral("12345"));
      QTest::mouseClick(child<QPushButton>(*sub, "ok"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(window, "setting"), Qt::LeftButton);
    // The row shows the new delay at once, but the value only reaches the file on the main OK.
    QCOMPARE(window.rows()->topLevelItem(2)->text(1), QStringLiteral("12345 Hour/s"));
    QTest::mouseClick(child<QPushButton>(window, "ok"), Qt::LeftButton);
    QCOMPARE(m.value("NOTIFICATION", "Email Send 4"), QStringLiteral("OFF"));
    QCOMPARE(m.value("NOTIFICATION", "Email Send 3"), QStringLiteral("ON"));
    QCOMPARE(m.value("NOTIFICATION", "Email Delay 2"), QStringLiteral("12345"));
  }

  void notificationWindowCancelStoresNothing() {
    Machine m;
    qt::NotificationWindow window(m.env);
    window.show();
    click_indicator(child<QCheckBox>(window, "resolved"));
    QTest::mouseClick(child<QPushButton>(window, "cancel"), Qt::LeftButton);
    QVERIFY(!platform::fs::exists(m.mailer_path));
  }

  void accountWindowStoresAfterTheCheckPasses() {
    Machine m;
    qt::AccountWindow window(m.env, "mail.example.com", 587);
    window.show();
    QCOMPARE(child<QLineEdit>(window, "server")->text(), QStringLiteral("mail.example.com"));
    // The user field is disabled until SMTP authentication is chosen. OK stays disabled until the
    // user, the password and a matching confirmation are all filled in.
    QVERIFY(!child<QLineEdit>(window, "user")->isEnabled());
    click_indicator(child<QRadioButton>(window, "authSmtp"));
    QVERIFY(child<QLineEdit>(window, "user")->isEnabled());
    QVERIFY(!child<QPushButton>(window, "ok")->isEnabled());
    QTest::keyClicks(child<QLineEdit>(window, "user"), QStringLiteral("printers"));
    QTest::keyClicks(child<QLineEdit>(window, "password"), QStringLiteral("s3cret"));
    QVERIFY(!child<QPushButton>(window, "ok")->isEnabled());
    QTest::keyClicks(child<QLineEdit>(window, "passwordConfirm"), QStringLiteral("s3cret"));
    QVERIFY(child<QPushButton>(window, "ok")->isEnabled());
    QTest::mouseClick(child<QPushButton>(window, "ok"), Qt::LeftButton);
    // The check runs off the GUI thread, so the test waits until it has begun. Meanwhile OK is
    // disabled, Cancel still works, and nothing has been written.
    QTRY_VERIFY(m.checker->started());
    QVERIFY(!child<QPushButton>(window, "ok")->isEnabled());
    QVERIFY(child<QPushButton>(window, "cancel")->isEnabled());
    QVERIFY(!platform::fs::exists(m.mailer_path));
    // Releasing with 0 lets the check pass. The window then accepts and stores the account.
    m.checker->release(0);
    QTRY_COMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(m.value("SMTPSERVER", "Auth Type"), QStringLiteral("1"));
    // The password must not appear in plain text in the file. Decrypting the stored value with the
    // password key must give it back.
    QVERIFY(m.file().find("s3cret") == std::string::npos);
    std::string password;
    m.mailer.DecryptCredential(m.value("SMTPSERVER", "Pass Word").toStdString(), zentari::kPassWordCredentialKey,
                               password);
    QCOMPARE(password, std::string("s3cret"));
  }

  // A server that accepts the connection and never says a word: the window stays responsive,
  // Cancel closes it at once and nothing is stored.
  void accountWindowCanBeCancelledWhileTheServerHangs() {
    Machine m;
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held;
    // Every incoming connection is kept open and never answered, so the real checker hangs waiting
    // for the server.
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
      while (QTcpSocket* socket = silent.nextPendingConnection()) held.push_back(socket);
    });
    // Uses the real checker library here instead of the gate, so that a real network check hangs
    // on the silent server.
    m.env.checker = std::make_shared<LibraryMailServerChecker>(std::string(ZENTARI_INSTALL_DIR) + "/DuDEDO.dll");
    {
      qt::AccountWindow window(m.env, "127.0.0.1", silent.serverPort());
      window.show();
      click_indicator(child<QRadioButton>(window, "tls"));
      QTest::mouseClick(child<QPushButton>(window, "ok"), Qt::LeftButton);
      // The check is running. The connection reaching the server shows that the check has really
      // begun.
      QVERIFY(window.checking());
      QTRY_VERIFY(!held.empty());
      click_indicator(child<QCheckBox>(window, "verify"));  // the window still takes input
      QVERIFY(child<QCheckBox>(window, "verify")->isChecked());
      QTest::mouseClick(child<QPushButton>(window, "cancel"), Qt::LeftButton);
      QCOMPARE(window.result(), int(QDialog::Rejected));
      QVERIFY(!window.isVisible());
    }
    // The server goes away; the check still running ends and its result is dropped.
    for (QTcpSocket* socket : held) socket->abort();
    silent.close();
    QThreadPool::globalInstance()->waitForDone();
    // The result of the cancelled check is dropped, so no mailer ini was ever written.
    QVERIFY(!platform::fs::exists(m.mailer_path));
  }
};

// QTEST_MAIN creates the QApplication and runs each private slot as a separate test.
QTEST_MAIN(ViewsTest)
#include "views_test.moc"
