// The main dialog's behaviour against a prepared machine: loading, the agent state, validation,
// saving, the buttons and Send Now.
#include <gtest/gtest.h>

#include "registry_values.h"
#include "settings_fixture.h"
#include "zencfg_dlg.h"

namespace zencfg {
namespace {

using test_support::SettingsFixture;

// As with the account view, current is both what the dialog shows and what it reads; the other
// members record each call, so tests can check what was shown, asked, opened or closed.
class FakeZencfgView : public ZencfgView {
 public:
  ZencfgFields current;
  std::string status, button;
  bool button_enabled = true;
  std::string summary;
  std::vector<std::string> messages;
  std::optional<ZencfgField> focused;
  bool confirm_answer = true;
  std::optional<ServerAndPort> account_answer;
  std::optional<std::pair<std::string, int>> account_opened_with;
  int schedule_opened = 0;
  std::optional<bool> closed;

  ZencfgFields fields() const override { return current; }
  void show_fields(const ZencfgFields& f) override { current = f; }
  void show_agent(const std::string& s, const std::string& b, bool e) override {
    status = s;
    button = b;
    button_enabled = e;
  }
  void show_schedule_summary(const std::string& text) override { summary = text; }
  void focus(ZencfgField field) override { focused = field; }
  void show_message(const std::string& text, MessageIcon) override { messages.push_back(text); }
  // Records the question with the messages and answers with confirm_answer.
  bool confirm(const std::string& text) override {
    messages.push_back(text);
    return confirm_answer;
  }
  void open_schedule() override { ++schedule_opened; }
  void open_notification_settings() override {}
  // Records the server and port passed in and returns account_answer, which is nullopt unless a
  // test sets one.
  std::optional<ServerAndPort> open_account_settings(const std::string& server, int port) override {
    account_opened_with = {server, port};
    return account_answer;
  }
  void end_dialog(bool accepted) override { closed = accepted; }
};

class ZencfgDlgTest : public SettingsFixture {
 protected:
  FakeZencfgView view_;
  // Declared after view_ and built from the fixture's members, which are all constructed before
  // it.
  CZencfgDlg dialog_{ZencfgContext{settings_, mailer_, rules_path_, services_, objects_, starter_}, view_};

  // Reads the Order registry value, or <absent> when it is missing.
  std::string order() {
    auto value = reg(registry_value::kOrder);
    return value ? value->as_string() : "<absent>";
  }
};

// The agent port falls back to 11562 when absent, 0 or above 65535, while 1 and 161 show as
// stored.
TEST_F(ZencfgDlgTest, AgentPortFromTheRegistryOrTheDefault) {
  struct Case {
    std::optional<std::uint32_t> stored;
    const char* shown;
  } cases[] = {{std::nullopt, "11562"}, {0, "11562"}, {70000, "11562"}, {1, "1"}, {161, "161"}};
  for (const Case& c : cases) {
    // Deleting the value first keeps one case from leaking into the next; initialise reads afresh
    // each time.
    registry_->delete_value(ravlin::kSettingsRoot, ravlin::kSettingsKeyPath, "Port Number");
    if (c.stored) set_reg_number("Port Number", *c.stored);
    dialog_.initialise();
    EXPECT_EQ(view_.current.agent_port, c.shown);
  }
}

TEST_F(ZencfgDlgTest, WrongTypesAndMissingFileGiveTheDefaults) {
  // A port stored as a string and a location stored as a number both read as absent.
  set_reg_string("Port Number", "12000");
  set_reg_number("Location", 7);
  dialog_.initialise();
  EXPECT_EQ(view_.current.agent_port, "11562");
  EXPECT_EQ(view_.current.location, "");
  EXPECT_EQ(view_.current.smtp_port, "25");
  EXPECT_TRUE(view_.current.notification);  // an absent switch reads as on
  EXPECT_FALSE(view_.current.csv);
  // With no rules file the summary is Not set.
  EXPECT_EQ(view_.summary, "Not set");
  EXPECT_FALSE(platform::fs::exists(mailer_path_)) << "opening writes nothing to the mailer settings";
}

TEST_F(ZencfgDlgTest, FieldsShowTheStoredValues) {
  set_reg_number("Port Number", 12000);
  set_reg_string("Location", "Room 4");
  set_reg_string("Contact", "Ana");
  set_file_value("SMTPSERVER", "SMTP Server Address", "mail.example.com");
  set_file_value("SMTPSERVER", "SMTP Server Port Number", "587");
  set_file_value("SMTPSERVER", "From Address", "printers@example.com");
  set_file_value("NOTIFICATION", "Notification", "OFF");
  set_file_value("NOTIFICATION", "Email Address", "ops@example.com");
  set_file_value("REPORT", "Email Report", "ON");
  set_file_value("REPORT", "Email Address", "boss@example.com");
  set_file_value("REPORT", "Report Format", "CSV");
  dialog_.initialise();
  const ZencfgFields& f = view_.current;
  EXPECT_EQ(f.agent_port, "12000");
  EXPECT_EQ(f.location, "Room 4");
  EXPECT_EQ(f.contact, "Ana");
  EXPECT_EQ(f.smtp_server, "mail.example.com");
  EXPECT_EQ(f.smtp_port, "587");
  EXPECT_EQ(f.from_address, "printers@example.com");
  EXPECT_FALSE(f.notification);
  EXPECT_EQ(f.notification_address, "ops@example.com");
  EXPECT_TRUE(f.report);
  EXPECT_EQ(f.report_address, "boss@example.com");
  EXPECT_TRUE(f.csv);
}

TEST_F(ZencfgDlgTest, ReportFormatInLowerCaseSelectsXmlAndIsWrittenAsXml) {
  set_file_value("REPORT", "Report Format", "csv");
  dialog_.initialise();
  // Only the exact upper-case CSV selects CSV, so saving rewrites csv as XML.
  EXPECT_FALSE(view_.current.csv);
  dialog_.on_ok();
  EXPECT_EQ(file_value("REPORT", "Report Format"), "XML");
}

// A service that exists decides alone: running or starting shows running and writes Run, stopped
// or paused shows stopped and writes Stop, even with the tray agent held and Order Run. Without a
// service, a held RavlinMutex lets Order decide, where only the exact text Stop means stopped;
// with no Order, or no tray agent, the agent is down, the button disabled and Down written.
TEST_F(ZencfgDlgTest, AgentStateFromTheServiceOrTheTrayAgent) {
  struct Case {
    const char* name;
    std::optional<ServiceState> service;
    bool tray_agent;
    std::optional<const char*> order;
    const char* status;
    const char* button;
    bool enabled;
    const char* written_order;
  } cases[] = {
      {"service running", ServiceState::Running, false, std::nullopt, "Zentari is running", "Stop", true, "Run"},
      {"service starting", ServiceState::StartPending, false, "Stop", "Zentari is running", "Stop", true, "Run"},
      {"service stopped", ServiceState::Stopped, true, "Run", "Zentari is stopped", "Start", true, "Stop"},
      {"service paused", ServiceState::Paused, false, std::nullopt, "Zentari is stopped", "Start", true, "Stop"},
      {"neither", std::nullopt, false, "Run", "Zentari down", "Stop", false, "Down"},
      {"tray, order Stop", std::nullopt, true, "Stop", "Zentari is stopped", "Start", true, "Stop"},
      {"tray, order stop", std::nullopt, true, "stop", "Zentari is running", "Stop", true, "Run"},
      {"tray, no order", std::nullopt, true, std::nullopt, "Zentari down", "Stop", false, "Down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services_.state = c.service;
    // Each case clears held names and Order, so nothing carries over.
    objects_.held.clear();
    if (c.tray_agent) objects_.held.insert("RavlinMutex");
    registry_->delete_value(ravlin::kSettingsRoot, ravlin::kSettingsKeyPath, "Order");
    if (c.order) set_reg_string("Order", *c.order);
    dialog_.initialise();
    EXPECT_EQ(view_.status, c.status);
    EXPECT_EQ(view_.button, c.button);
    EXPECT_EQ(view_.button_enabled, c.enabled);
    EXPECT_EQ(order(), c.written_order);
  }
}

TEST_F(ZencfgDlgTest, ServiceButtonStartsAndStopsTheService) {
  services_.state = ServiceState::Stopped;
  dialog_.initialise();
  // After the press the view shows running and Order is Run even though the fake still reports
  // Stopped, so the display follows the action without a new query.
  dialog_.on_service_button();
  EXPECT_EQ(order(), "Run");
  EXPECT_EQ(view_.status, "Zentari is running");
  EXPECT_EQ(view_.button, "Stop");
  services_.state = ServiceState::Running;
  dialog_.on_service_button();
  EXPECT_EQ(order(), "Stop");
  EXPECT_EQ(view_.button, "Start");
  // Both presses went to the service named ZNTA_Agent, start first.
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"start ZNTA_Agent", "stop ZNTA_Agent"}));
}

TEST_F(ZencfgDlgTest, TrayAgentIsSwitchedThroughOrderAlone) {
  objects_.held.insert("RavlinMutex");
  set_reg_string("Order", "Stop");
  dialog_.initialise();
  EXPECT_EQ(view_.button, "Start");
  // With only the tray agent, the button flips Order from Stop to Run and calls no service.
  dialog_.on_service_button();
  EXPECT_EQ(order(), "Run");
  EXPECT_EQ(view_.status, "Zentari is running");
  EXPECT_TRUE(services_.calls.empty());
}

TEST_F(ZencfgDlgTest, ServiceButtonDoesNothingWhileTheAgentIsDown) {
  dialog_.initialise();
  dialog_.on_service_button();
  // The Down written by initialise stays, and the press sends nothing.
  EXPECT_EQ(order(), "Down");
  EXPECT_TRUE(services_.calls.empty());
}

// The agent port is checked before the SMTP port: empty or non-numeric text gives Enter an
// integer, 0 or 70000 gives the range message, and focus moves to the bad field.
TEST_F(ZencfgDlgTest, BadPortsStopOkSendNowAndAccountSettings) {
  struct Case {
    const char* agent_port;
    const char* smtp_port;
    const char* message;
    ZencfgField focus;
  } cases[] = {
      {"", "25", "Enter an integer.", ZencfgField::AgentPort},
      {"port", "25", "Enter an integer.", ZencfgField::AgentPort},
      {"0", "25", "Enter an integer between 1 and 65535.", ZencfgField::AgentPort},
      {"11562", "70000", "Enter an integer between 1 and 65535.", ZencfgField::SmtpPort},
      {"11562", "", "Enter an integer.", ZencfgField::SmtpPort},
  };
  dialog_.initialise();
  using Action = void (CZencfgDlg::*)();
  // Each action is called through a member pointer, and all three validate both ports before doing
  // anything else.
  const Action actions[] = {&CZencfgDlg::on_ok, &CZencfgDlg::on_send_now_report, &CZencfgDlg::on_account_settings};
  for (const Case& c : cases) {
    for (Action action : actions) {
      SCOPED_TRACE(std::string(c.agent_port) + "/" + c.smtp_port);
      view_.messages.clear();
      view_.current.agent_port = c.agent_port;
      view_.current.smtp_port = c.smtp_port;
      (dialog_.*action)();
      ASSERT_FALSE(view_.messages.empty());
      // Only the last message is compared, so the check holds however many messages an action
      // shows first.
      EXPECT_EQ(view_.messages.back(), c.message);
      EXPECT_EQ(view_.focused, c.focus);
    }
  }
  // No action closed the dialog, opened the account dialog, started a program or stored anything.
  EXPECT_FALSE(view_.closed.has_value());
  EXPECT_FALSE(view_.account_opened_with.has_value());
  EXPECT_TRUE(starter_.started.empty());
  EXPECT_FALSE(platform::fs::exists(mailer_path_));
  EXPECT_FALSE(reg("Port Number").ok());
}

TEST_F(ZencfgDlgTest, OkStoresEveryFieldAndCancelStoresNothing) {
  dialog_.initialise();
  ZencfgFields typed = view_.current;
  typed.agent_port = "12001";
  typed.location = std::string(300, 'L');
  typed.contact = "Ana";
  typed.smtp_server = "mail.example.com";
  typed.smtp_port = "587";
  typed.from_address = "printers@example.com";
  typed.notification = false;
  typed.notification_address = "ops@example.com";
  typed.report = true;
  typed.report_address = "boss@example.com";
  typed.csv = true;
  view_.current = typed;
  // Cancel closes with false and stores nothing, even with typed values.
  dialog_.on_cancel();
  EXPECT_EQ(view_.closed, false);
  EXPECT_FALSE(platform::fs::exists(mailer_path_));
  EXPECT_FALSE(reg("Location").ok());

  dialog_.on_ok();
  EXPECT_EQ(view_.closed, true);
  EXPECT_EQ(reg("Port Number")->as_dword(), 12001u);
  // Location is cut from 300 to 255 characters; the port is stored as a number, the switches as
  // OFF and ON and the format as CSV.
  EXPECT_EQ(reg("Location")->as_string(), std::string(255, 'L'));
  EXPECT_EQ(reg("Contact")->as_string(), "Ana");
  EXPECT_EQ(file_value("SMTPSERVER", "SMTP Server Address"), "mail.example.com");
  EXPECT_EQ(file_value("SMTPSERVER", "SMTP Server Port Number"), "587");
  EXPECT_EQ(file_value("SMTPSERVER", "From Address"), "printers@example.com");
  EXPECT_EQ(file_value("NOTIFICATION", "Notification"), "OFF");
  EXPECT_EQ(file_value("NOTIFICATION", "Email Address"), "ops@example.com");
  EXPECT_EQ(file_value("REPORT", "Email Report"), "ON");
  EXPECT_EQ(file_value("REPORT", "Email Address"), "boss@example.com");
  EXPECT_EQ(file_value("REPORT", "Report Format"), "CSV");
}

TEST_F(ZencfgDlgTest, AnAddressCannotAddALineToTheSettingsFile) {
  dialog_.initialise();
  // The From Address carries CR LF and a REPORT section with its own Email Address.
  view_.current.from_address = "a@b\r\n[REPORT]\r\nEmail Address=evil@example.com";
  view_.current.report_address = "boss@example.com";
  dialog_.on_ok();
  EXPECT_EQ(file_value("REPORT", "Email Address"), "boss@example.com");
  // The file holds the typed report address, and the injected text appears nowhere in it.
  EXPECT_EQ(file_bytes(mailer_path_).find("evil"), std::string::npos);
}

TEST_F(ZencfgDlgTest, SendNowWhileTheMonitorRunsSavesAndStartsNothing) {
  // Holding this named object marks the monitor as running.
  objects_.held.insert("Global\\Zentari-Monitor");
  dialog_.initialise();
  dialog_.on_send_now_notification();
  // One message and no confirmation: nothing is saved or started while the monitor holds its
  // object.
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_NE(view_.messages[0].find("Please wait until the current operation has finished"), std::string::npos);
  EXPECT_TRUE(starter_.started.empty());
  EXPECT_FALSE(platform::fs::exists(mailer_path_));
}

TEST_F(ZencfgDlgTest, SendNowSavesAndStartsTheMonitorWithItsProfile) {
  dialog_.initialise();
  // Refusing the confirmation saves nothing and starts nothing.
  view_.confirm_answer = false;
  dialog_.on_send_now_report();
  EXPECT_TRUE(starter_.started.empty());
  EXPECT_FALSE(platform::fs::exists(mailer_path_));

  view_.confirm_answer = true;
  view_.current.report_address = "boss@example.com";
  dialog_.on_send_now_report();
  dialog_.on_send_now_notification();
  // Report and notification each start the monitor with their own argument once the settings are
  // saved, and the dialog stays open.
  EXPECT_EQ(starter_.started, (std::vector<std::string>{"orvek.exe Ravlin", "orvek.exe notification"}));
  EXPECT_EQ(file_value("REPORT", "Email Address"), "boss@example.com");
  EXPECT_FALSE(view_.closed.has_value());
}

TEST_F(ZencfgDlgTest, DefaultButtonFillsThePortFieldOnly) {
  dialog_.initialise();
  view_.current.agent_port = "1";
  // With no Default Value stored, the built-in 11562 is used.
  dialog_.on_default();
  EXPECT_EQ(view_.current.agent_port, "11562");
  // Once Default Value is 1 the port comes from Default Port Number; while that is absent the
  // field is left alone, and 20000 then fills it.
  set_reg_number("Default Value", 1);
  view_.current.agent_port = "1";
  dialog_.on_default();
  EXPECT_EQ(view_.current.agent_port, "1") << "no default port stored: the field is left alone";
  set_reg_number("Default Port Number", 20000);
  dialog_.on_default();
  EXPECT_EQ(view_.current.agent_port, "20000");
  // Default fills the field only and never writes the registry port.
  EXPECT_FALSE(reg("Port Number").ok());
}

TEST_F(ZencfgDlgTest, AccountSettingsGetTheServerFieldsAndGiveThemBack) {
  dialog_.initialise();
  view_.current.smtp_server = "old.example.com";
  view_.current.smtp_port = "25";
  view_.account_answer = ZencfgView::ServerAndPort{"new.example.com", 2525};
  dialog_.on_account_settings();
  // The text port 25 is passed as a number, and the returned 2525 goes back into the field as
  // text.
  EXPECT_EQ(view_.account_opened_with, (std::pair<std::string, int>{"old.example.com", 25}));
  EXPECT_EQ(view_.current.smtp_server, "new.example.com");
  EXPECT_EQ(view_.current.smtp_port, "2525");
  EXPECT_FALSE(platform::fs::exists(mailer_path_)) << "nothing is saved by the account button";
}

TEST_F(ZencfgDlgTest, ScheduleSummaryIsRebuiltWhenTheScheduleDialogCloses) {
  dialog_.initialise();
  EXPECT_EQ(view_.summary, "Not set");
  // The fake schedule dialog does nothing, so the rule is written beforehand; when it closes the
  // summary is rebuilt from the rules file, showing 8:30 as 08:30.
  ASSERT_TRUE(platform::ini::write_string(rules_path_, "RULES", "D*/*/*_8:30", " orvek.exe Ravlin"));
  dialog_.on_schedule_setting();
  EXPECT_EQ(view_.schedule_opened, 1);
  EXPECT_EQ(view_.summary, "Every Day (08:30)");
}

}  // namespace
}  // namespace zencfg

namespace zencfg {
namespace {

// The file starts with a byte-order mark and an unclosed section header, and holds an oversized
// server value, a port far past 65535 and a line of stray bytes.
TEST_F(ZencfgDlgTest, DamagedSettingsFileOpensWithCutValuesAndIsNotWritten) {
  std::string damaged = "\xEF\xBB\xBF[SMTPSERVER\r\nSMTP Server Address=lost\r\n[SMTPSERVER]\r\nSMTP Server Address=" +
                        std::string(5000, 'm') + "\r\nSMTP Server Port Number=99999999999999\r\n\x01\x02\xff garbage\r\n" +
                        "[REPORT]\r\nReport Format=CSV\0XML\r\nEmail Report=maybe\r\n";
  ASSERT_TRUE(platform::fs::write_file_atomic(mailer_path_, damaged));
  dialog_.initialise();
  // The server under the well-formed header is shown cut to 64 characters, and the oversized port
  // gives the default 25.
  EXPECT_EQ(view_.current.smtp_server, std::string(64, 'm'));
  EXPECT_EQ(view_.current.smtp_port, "25");
  EXPECT_TRUE(view_.current.report) << "anything but OFF is on";
  // Opening leaves the damaged file exactly as it was.
  EXPECT_EQ(file_bytes(mailer_path_), damaged);
}

}  // namespace
}  // namespace zencfg
