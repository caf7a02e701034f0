// The main settings dialog's behaviour.
#include "zencfg_dlg.h"

#include <cstdint>

#include "dialog_data.h"
#include "registry_values.h"
#include "schedule_ini.h"
#include "settings_texts.h"

namespace zencfg {
namespace {

using namespace zentari::mailer_entry;
namespace value = registry_value;

// The text starts empty, so an entry that ReadString does not fill shows as an empty field.
std::string read_text(const zentari::CMailerIni& mailer, int entry) {
  std::string text;
  mailer.ReadString(entry, text);
  return text;
}

// Any non-zero flag counts as on; an entry that is not read stays 0, which is off.
bool read_switch(const zentari::CMailerIni& mailer, int entry) {
  int flag = 0;
  mailer.ReadBool(entry, flag);
  return flag != 0;
}

// Keeps at most limit characters: a 70-character text with a limit of 64 keeps its first 64, and
// shorter text comes back whole.
std::string cut(const std::string& text, std::size_t limit) { return text.substr(0, limit); }

}  // namespace

void CZencfgDlg::initialise() {
  ZencfgFields fields;
  std::uint32_t port = 0;
  // The registry port is used only when it is present and valid. Otherwise the field shows
  // kDefaultAgentPort, which save() then writes if the field is left alone.
  agent_port_ = ctx_.settings.ReadNumber(value::kPortNumber, port) && is_valid_port(port) ? static_cast<int>(port)
                                                                                          : static_cast<int>(kDefaultAgentPort);
  ctx_.settings.ReadString(value::kLocation, kRegistryStringBuffer, fields.location);
  ctx_.settings.ReadString(value::kContact, kRegistryStringBuffer, fields.contact);

  fields.smtp_server = cut(read_text(ctx_.mailer, kSmtpServerAddress), kSmtpServerFieldLimit);
  int smtp_port = 0;
  ctx_.mailer.ReadInt(kSmtpServerPortNumber, smtp_port);
  // An invalid or unread SMTP port shows as kDefaultSmtpPort, on the same rule as the agent port.
  smtp_port_ = is_valid_port(smtp_port) ? smtp_port : kDefaultSmtpPort;
  fields.from_address = cut(read_text(ctx_.mailer, kFromAddress), kFromAddressFieldLimit);
  fields.notification = read_switch(ctx_.mailer, kNotification);
  fields.notification_address = cut(read_text(ctx_.mailer, kNotificationEmailAddress), kEmailAddressFieldLimit);
  fields.report = read_switch(ctx_.mailer, kEmailReport);
  fields.report_address = cut(read_text(ctx_.mailer, kReportEmailAddress), kEmailAddressFieldLimit);
  // Only the exact text "CSV" selects CSV. Anything else, including an empty entry, shows as XML,
  // which save() then writes.
  fields.csv = read_text(ctx_.mailer, kReportFormat) == "CSV";

  // The state found is written to the order value, so the order matches the agent's state when the
  // dialog opens.
  const AgentStatus status = query_agent_state(ctx_.services, ctx_.objects, ctx_.settings);
  switch (status.state) {
    case AgentState::Running: ctx_.settings.WriteString(value::kOrder, kOrderRun); break;
    case AgentState::Stopped: ctx_.settings.WriteString(value::kOrder, kOrderStop); break;
    case AgentState::Down: ctx_.settings.WriteString(value::kOrder, kOrderDown); break;
  }
  show_agent_state(status.state);

  fields.agent_port = std::to_string(agent_port_);
  fields.smtp_port = std::to_string(smtp_port_);
  view_.show_fields(fields);
  view_.show_schedule_summary(schedule_summary());
}

void CZencfgDlg::show_agent_state(AgentState state) {
  switch (state) {
    // Down shows the Stop label with false as the third argument, unlike the other two states.
    case AgentState::Running: view_.show_agent(texts::kAgentRunning, texts::kStop, true); break;
    case AgentState::Stopped: view_.show_agent(texts::kAgentStopped, texts::kStart, true); break;
    case AgentState::Down: view_.show_agent(texts::kAgentDown, texts::kStop, false); break;
  }
}

std::string CZencfgDlg::schedule_summary() const {
  // The rules file is read again on each call, so the summary reflects what the schedule dialog
  // saved. The first editable report entry is described, or "Not set" is shown when there is none.
  CScheduleIni rules(ctx_.rules_path);
  for (const ScheduleEntry& entry : rules.entries()) {
    if (entry.is_editable_report()) return describe(entry);
  }
  return texts::kNotSet;
}

// Both ports must be integers from kLowestPort to kHighestPort, and the first that fails gets a
// warning and focus. The stored ports change only when both pass.
bool CZencfgDlg::validate() {
  const ZencfgFields fields = view_.fields();
  const IntegerCheck agent = check_integer(fields.agent_port, kLowestPort, kHighestPort);
  if (!agent.ok()) {
    view_.show_message(agent.message, MessageIcon::Warning);
    view_.focus(ZencfgField::AgentPort);
    return false;
  }
  const IntegerCheck smtp = check_integer(fields.smtp_port, kLowestPort, kHighestPort);
  if (!smtp.ok()) {
    view_.show_message(smtp.message, MessageIcon::Warning);
    view_.focus(ZencfgField::SmtpPort);
    return false;
  }
  agent_port_ = *agent.value;
  smtp_port_ = *smtp.value;
  return true;
}

void CZencfgDlg::save() {
  const ZencfgFields fields = view_.fields();
  ctx_.settings.WriteString(value::kLocation, cut(fields.location, kLocationLimit));
  ctx_.settings.WriteString(value::kContact, cut(fields.contact, kLocationLimit));
  // validate() has put a port of 1 to 65535 into agent_port_.
  ctx_.settings.WriteNumber(value::kPortNumber, static_cast<std::uint32_t>(agent_port_));

  const zentari::CMailerIni& mailer = ctx_.mailer;
  mailer.WriteString(kSmtpServerAddress, cut(fields.smtp_server, kSmtpServerFieldLimit));
  mailer.WriteInt(kSmtpServerPortNumber, smtp_port_);
  mailer.WriteString(kFromAddress, cut(fields.from_address, kFromAddressFieldLimit));
  mailer.WriteBool(kNotification, fields.notification ? 1 : 0);
  mailer.WriteString(kNotificationEmailAddress, cut(fields.notification_address, kEmailAddressFieldLimit));
  mailer.WriteBool(kEmailReport, fields.report ? 1 : 0);
  mailer.WriteString(kReportEmailAddress, cut(fields.report_address, kEmailAddressFieldLimit));
  mailer.WriteString(kReportFormat, fields.csv ? "CSV" : "XML");
}

// Without the default marker, the built-in agent port is shown. With the marker, the stored
// default port is shown; if that value is missing, the fields stay as they are. Only the agent
// port field changes, and nothing is saved here.
void CZencfgDlg::on_default() {
  std::uint32_t marker = 0;
  ZencfgFields fields = view_.fields();
  if (!ctx_.settings.ReadNumber(value::kDefaultValue, marker)) {
    fields.agent_port = std::to_string(kDefaultAgentPort);
  } else {
    std::uint32_t port = 0;
    if (!ctx_.settings.ReadNumber(value::kDefaultPortNumber, port)) return;
    fields.agent_port = std::to_string(port);
  }
  view_.show_fields(fields);
}

// The state is queried again rather than taken from the label. The order and the label change
// before any service call, and a Down agent is left alone.
void CZencfgDlg::on_service_button() {
  const AgentStatus status = query_agent_state(ctx_.services, ctx_.objects, ctx_.settings);
  if (status.state == AgentState::Stopped) {
    ctx_.settings.WriteString(value::kOrder, kOrderRun);
    show_agent_state(AgentState::Running);
    if (status.service_exists) start_agent_service(ctx_.services);
  } else if (status.state == AgentState::Running) {
    ctx_.settings.WriteString(value::kOrder, kOrderStop);
    show_agent_state(AgentState::Stopped);
    if (status.service_exists) stop_agent_service(ctx_.services);
  }
}

void CZencfgDlg::on_account_settings() {
  if (!validate()) return;
  const ZencfgFields fields = view_.fields();
  // The account dialog gets the server field as typed, and the port from smtp_port_, which
  // validate() has just refreshed. When no result comes back, the fields stay as they are.
  const auto result = view_.open_account_settings(fields.smtp_server, smtp_port_);
  if (!result) return;
  // The fields are read again after the account dialog, so other edits are kept and only the
  // server and port are replaced.
  ZencfgFields updated = view_.fields();
  updated.smtp_server = result->server;
  updated.smtp_port = std::to_string(result->port);
  smtp_port_ = result->port;
  view_.show_fields(updated);
}

void CZencfgDlg::on_error_setting() { view_.open_notification_settings(); }

void CZencfgDlg::on_schedule_setting() {
  view_.open_schedule();
  view_.show_schedule_summary(schedule_summary());
}

// When kMonitorMutex cannot be taken, the busy message is shown and nothing else happens.
// Otherwise the program starts only after the user confirms, both ports pass validate and the
// settings have been written.
void CZencfgDlg::send_now(const char* command_line) {
  if (!ctx_.objects.free_to_take(kMonitorMutex)) {
    view_.show_message(texts::kSendNowBusy, MessageIcon::Information);
    return;
  }
  if (!view_.confirm(texts::kSendNowStarted)) return;
  if (!validate()) return;
  save();
  ctx_.starter.start(command_line);
}

// When validate fails, the dialog stays open with the warning already shown.
void CZencfgDlg::on_ok() {
  if (!validate()) return;
  save();
  view_.close(true);
}

}  // namespace zencfg
