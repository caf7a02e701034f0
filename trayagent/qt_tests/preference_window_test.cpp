// The tray agent's preference dialog on Qt's offscreen platform: filled from the registry, OK
// stores or stays open, Default fills without storing, Cancel stores nothing.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "agent/settings_registry.h"
#include "agent_log.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "preference_window.h"

namespace ravlin::tray {

// QtTest calls init before each test and cleanup after it, so each test gets a fresh temporary
// machine, registry and dialog.
class PreferenceWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    temp_ = std::make_unique<platform::fs::TempDirectory>("tray-view");
    machine_ = std::make_unique<platform::Machine>(*platform::Machine::open(temp_->path() + "/machine"));
    registry_ = platform::registry_or_unavailable(machine_->open_registry());
    settings_ = std::make_unique<SettingsRegistry>(*registry_);
    // These stored values are what opensWithTheStoredValues expects to see in the fields.
    settings_->WriteString("Server IP Address", "server.lab");
    settings_->WriteNumber("Port Number", 11562);
    settings_->WriteString("Location", "Hall");
    settings_->WriteString("Contact", "Ann");
    restarts_ = 0;
    behaviour_ = std::make_unique<PreferenceDialog>(
        *settings_, log_, [](const std::string& name) { return name == "server.lab"; }, [this] { ++restarts_; });
    window_ = std::make_unique<PreferenceWindow>(*behaviour_);
    // The dialog is shown so that isVisible reports whether OK or Cancel closed it.
    window_->show();
  }
  void cleanup() {
    // Released in reverse order of creation: the window refers to behaviour_, which refers to
    // settings_, which refers to registry_.
    window_.reset();
    behaviour_.reset();
    settings_.reset();
    registry_.reset();
    machine_.reset();
    temp_.reset();
  }

  void opensWithTheStoredValues() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Ravlin"));
    QCOMPARE(window_->server_field()->text(), QStringLiteral("server.lab"));
    QCOMPARE(window_->port_field()->text(), QStringLiteral("11562"));
    QCOMPARE(window_->location_field()->text(), QStringLiteral("Hall"));
    QCOMPARE(window_->contact_field()->text(), QStringLiteral("Ann"));
  }

  void portFieldTakesDigitsOnly() {
    window_->port_field()->clear();
    // The validator rejects the "a" and "-" keystrokes, so only the three digits remain.
    QTest::keyClicks(window_->port_field(), QStringLiteral("80a0-"));
    QCOMPARE(window_->port_field()->text(), QStringLiteral("800"));
  }

  void okWithABadPortStaysOpenAndOkWithANewPortStoresAndRestarts() {
    // "70000" passes the digit validator but is outside 1..65535. Ok refuses it, so the dialog
    // stays open and the stored port stays 11562.
    window_->port_field()->setText(QStringLiteral("70000"));
    QTest::mouseClick(window_->ok_button(), Qt::LeftButton);
    QVERIFY(window_->isVisible());
    std::uint32_t port = 0;
    QVERIFY(settings_->ReadNumber("Port Number", port));
    QCOMPARE(port, 11562u);
    window_->port_field()->setText(QStringLiteral("8000"));
    window_->location_field()->setText(QStringLiteral("Lab 2"));
    // 8000 differs from the stored 11562, so Ok stores it, requests exactly one restart and closes
    // the dialog.
    QTest::mouseClick(window_->ok_button(), Qt::LeftButton);
    QVERIFY(!window_->isVisible());
    QVERIFY(settings_->ReadNumber("Port Number", port));
    QCOMPARE(port, 8000u);
    std::string location;
    settings_->ReadString("Location", 256, location);
    QCOMPARE(QString::fromStdString(location), QStringLiteral("Lab 2"));
    QCOMPARE(restarts_, 1);
  }

  void defaultFillsWithoutStoringAndCancelStoresNothing() {
    // Defaults leaves the server, location and contact empty and puts kDefaultCommandPort in the
    // port field, which this test expects to be 11562.
    QTest::mouseClick(window_->default_button(), Qt::LeftButton);
    QCOMPARE(window_->server_field()->text(), QString());
    QCOMPARE(window_->port_field()->text(), QStringLiteral("11562"));
    QCOMPARE(window_->location_field()->text(), QString());
    // Cancel rejects without calling Ok, so the stored server is unchanged.
    QTest::mouseClick(window_->cancel_button(), Qt::LeftButton);
    QVERIFY(!window_->isVisible());
    std::string server;
    settings_->ReadString("Server IP Address", 256, server);
    QCOMPARE(QString::fromStdString(server), QStringLiteral("server.lab"));
  }

 private:
  std::unique_ptr<platform::fs::TempDirectory> temp_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<SettingsRegistry> settings_;
  // clock_ is declared before log_ because log_ is built from it.
  platform::VirtualClock clock_;
  AgentLog log_{clock_};
  int restarts_ = 0;
  std::unique_ptr<PreferenceDialog> behaviour_;
  std::unique_ptr<PreferenceWindow> window_;
};

}  // namespace ravlin::tray

QTEST_MAIN(ravlin::tray::PreferenceWindowTest)
#include "preference_window_test.moc"
