// The install dialog's view on Qt's offscreen platform: what it shows, and that its buttons reach
// the behaviour.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "install_dialog_widget.h"
#include "install_folders.h"
#include "installer_context.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace install {

// Nothing below is reached by these tests: they stay before the steps.
class UnusedServices : public ServiceControl {
 public:
  // Each call reports failure except wait_until_gone, which reports success; the tests below never
  // reach the installation steps that would call these.
  bool open_manager() override { return false; }
  bool create_or_open(const ServiceDefinition&) override { return false; }
  bool exists(const std::string&) override { return false; }
  StartOutcome start(const std::string&) override { return StartOutcome::Failed; }
  bool stop(const std::string&) override { return false; }
  bool remove(const std::string&) override { return false; }
  bool wait_until_gone(const std::string&) override { return true; }
};
class UnusedRunner : public ProgramRunner {
 public:
  // Both report that no program could be run.
  bool open(const std::string&, const std::string&) override { return false; }
  bool run_and_wait(const std::string&, const std::string&, std::int64_t) override { return false; }
};
class SilentMessages : public Messages {
 public:
  // Shows nothing and declines every question.
  void show(const std::string&, const std::string&, MessageIcon) override {}
  bool ask(const std::string&, const std::string&, MessageIcon) override { return false; }
};

class InstallViewTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs init before each test slot, so every test starts with a fresh temporary machine,
  // registry, context and dialog.
  void init() {
    temp_ = std::make_unique<platform::fs::TempDirectory>("install-view");
    machine_ = std::make_unique<platform::Machine>(platform::fs::join(temp_->path(), "machine"));
    platform::initialise_machine(*machine_);
    registry_ = platform::registry_or_unavailable(machine_->open_registry());
    access_ = std::make_unique<RegistryAccess>(*registry_);
    // No firewall library is given, and no media is laid out under the temporary path, because no
    // test here goes as far as an installation.
    context_ = std::make_unique<InstallerContext>(InstallerContext{
        *machine_, *access_, services_, runner_, nullptr, messages_, clock_,
        InstallFolders{folder_text(temp_->path() + "/media"), *default_install_folder(*access_),
                       system_folder(*machine_), temp_folder(*machine_), temp_->path() + "/media/Install"},
        10});
    extend_.title = "Lab Setup";
    widget_ = std::make_unique<InstallDialogWidget>();
    // The dialog takes the context, the settings and the widget as its view; attach then wires the
    // buttons and calls open, which fills in the title, the message and the folder.
    dialog_ = std::make_unique<InstallDialog>(*context_, extend_, *widget_);
    widget_->attach(*dialog_);
  }
  void cleanup() {
    // Torn down in reverse order of use: the dialog refers to the widget and the context, the
    // context refers to the registry access, and the machine's registry lies under temp_'s
    // directory, which goes last.
    dialog_.reset();
    widget_.reset();
    context_.reset();
    access_.reset();
    registry_.reset();
    temp_.reset();
  }

  // The title comes from extend_.title, and the field shows the default install folder without its
  // final separator.
  void opensWithTitleRequestAndDefaultFolder() {
    widget_->show();
    QCOMPARE(widget_->windowTitle(), QStringLiteral("Lab Setup"));
    QCOMPARE(widget_->message_line()->text(), QStringLiteral("Please input the folder path which install files"));
    QCOMPARE(widget_->folder_field()->text().toStdString(),
             without_final_separator(context_->folders.install));
    QVERIFY(widget_->install_button()->isVisible());
    QVERIFY(widget_->browse_button()->isVisible());
    QVERIFY(widget_->cancel_button()->isVisible());
    QVERIFY(!widget_->finish_button()->isVisible());
  }

  // With the field empty, Install only sets a message, and the dialog stays open.
  void installWithAnEmptyFieldAsksForAFolder() {
    widget_->show();
    widget_->folder_field()->clear();
    QTest::mouseClick(widget_->install_button(), Qt::LeftButton);
    QCOMPARE(widget_->message_line()->text(), QStringLiteral("Please Input Install Folder!"));
    QVERIFY(widget_->isVisible());
  }

  // Calls the view directly, then checks that Finish closes the dialog through the behaviour.
  void finishedShowsOnlyTheMessageAndFinish() {
    widget_->show();
    widget_->set_message("Install Complete!");
    widget_->show_finished();
    QVERIFY(widget_->message_line()->isVisible());
    QVERIFY(widget_->finish_button()->isVisible());
    QVERIFY(!widget_->install_button()->isVisible());
    QVERIFY(!widget_->cancel_button()->isVisible());
    QVERIFY(!widget_->folder_field()->isVisible());
    QVERIFY(!widget_->browse_button()->isVisible());
    QTest::mouseClick(widget_->finish_button(), Qt::LeftButton);
    QVERIFY(!widget_->isVisible());
  }

  // Cancel reaches the behaviour, which closes the dialog.
  void cancelEndsTheDialog() {
    widget_->show();
    QTest::mouseClick(widget_->cancel_button(), Qt::LeftButton);
    QVERIFY(!widget_->isVisible());
  }

 private:
  std::unique_ptr<platform::fs::TempDirectory> temp_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<RegistryAccess> access_;
  UnusedServices services_;
  UnusedRunner runner_;
  SilentMessages messages_;
  platform::VirtualClock clock_;
  std::unique_ptr<InstallerContext> context_;
  ExtendSettings extend_;
  std::unique_ptr<InstallDialogWidget> widget_;
  std::unique_ptr<InstallDialog> dialog_;
};

}  // namespace install

// QTEST_MAIN supplies main and a QApplication for these slots; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(install::InstallViewTest)
#include "install_view_test.moc"
