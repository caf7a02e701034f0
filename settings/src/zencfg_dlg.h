#pragma once
// CZencfgDlg: the behaviour of the main settings dialog. It loads the agent's settings key and
// the mailer settings file into the fields, checks and stores them, drives the agent's service,
// starts the monitor for Send Now and opens the three further dialogs through its view.
#include <optional>
#include <string>

#include "agent/settings_registry.h"
#include "agent_state.h"
#include "common/mailer_ini.h"
#include "machine_seams.h"

namespace zencfg {

// Field limits, in characters.
inline constexpr int kPortFieldLimit = 5;
inline constexpr int kLocationFieldLimit = 255;
inline constexpr int kSmtpServerFieldLimit = 64;
inline constexpr int kFromAddressFieldLimit = 64;
inline constexpr int kEmailAddressFieldLimit = 255;

inline constexpr const char* kMonitorMutex = "Global\\Zentari-Monitor";
inline constexpr const char* kNotificationSendNow = "orvek.exe notification";
inline constexpr const char* kReportSendNow = "orvek.exe Ravlin";

// What the main dialog's fields hold, as the user sees them.
struct ZencfgFields {
  std::string agent_port;
  std::string location;
  std::string contact;
  std::string smtp_server;
  std::string smtp_port;
  std::string from_address;
  bool notification = false;
  std::string notification_address;
  bool report = false;
  std::string report_address;
  bool csv = false;  // the "CSV" button; otherwise "XML"
};

enum class ZencfgField { AgentPort, SmtpPort };
enum class MessageIcon { Information, Warning, Error };

class ZencfgView {
 public:
  virtual ~ZencfgView() = default;
  virtual ZencfgFields fields() const = 0;
  virtual void show_fields(const ZencfgFields& fields) = 0;
  virtual void show_agent(const std::string& status_text, const std::string& button_text, bool button_enabled) = 0;
  virtual void show_schedule_summary(const std::string& text) = 0;
  virtual void focus(ZencfgField field) = 0;
  virtual void show_message(const std::string& text, MessageIcon icon) = 0;
  // An information box with OK and Cancel; true for OK.
  virtual bool confirm(const std::string& text) = 0;
  // The three further dialogs, modal.
  virtual void open_schedule() = 0;
  virtual void open_notification_settings() = 0;
  // The account dialog with the server fields; on OK the server and port it ends with.
  struct ServerAndPort {
    std::string server;
    int port = 0;
  };
  virtual std::optional<ServerAndPort> open_account_settings(const std::string& server, int port) = 0;
  virtual void close(bool accepted) = 0;
};

// Everything the dialog works on, given by the program (or a test).
struct ZencfgContext {
  ravlin::SettingsRegistry& settings;
  const zentari::CMailerIni& mailer;
  std::string rules_path;  // the scheduler rules file, for the schedule summary
  ServiceControl& services;
  NamedObjects& objects;
  ProgramStarter& starter;
};

class CZencfgDlg {
 public:
  CZencfgDlg(ZencfgContext context, ZencfgView& view) : ctx_(context), view_(view) {}

  void initialise();

  void on_default();
  void on_service_button();
  void on_account_settings();
  void on_error_setting();
  void on_schedule_setting();
  void on_send_now_notification() { send_now(kNotificationSendNow); }
  void on_send_now_report() { send_now(kReportSendNow); }
  void on_ok();
  void on_cancel() { view_.close(false); }

  // The summary line of the report schedule, from the rules file.
  std::string schedule_summary() const;

 private:
  // Both numeric fields hold 1..65535; otherwise the message, the focus, and false.
  bool validate();
  void save();
  void send_now(const char* command_line);
  void show_agent_state(AgentState state);

  ZencfgContext ctx_;
  ZencfgView& view_;
  int agent_port_ = static_cast<int>(11562);
  int smtp_port_ = 25;
};

}  // namespace zencfg
