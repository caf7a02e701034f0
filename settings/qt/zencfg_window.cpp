// The main settings dialog's window.
#include "zencfg_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "account_window.h"
#include "notification_windows.h"
#include "qt_text.h"
#include "schedule_windows.h"
#include "settings_texts.h"

namespace zencfg::qt {
namespace {

// setMaxLength also truncates text set from code, so show_fields cuts stored values that are
// longer than the limit.
QLineEdit* line_edit(int limit, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(limit);
  return edit;
}

// A port field takes digits only, at most five of them, as a number field does.
QLineEdit* port_edit(QWidget* parent) {
  auto* edit = line_edit(kPortFieldLimit, parent);
  // The pattern allows zero digits, so an empty port field passes the validator.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  // About seven digit widths plus padding.
  edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
  return edit;
}

// The buddy makes the label's & mnemonic move focus to the given widget.
QLabel* label_for(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// The window is the view passed to behaviour_. build() runs before initialise(), so any view call
// made from initialise() finds every widget created.
ZencfgWindow::ZencfgWindow(DialogEnvironment& environment, QWidget* parent)
    : QDialog(parent),
      env_(environment),
      behaviour_(ZencfgContext{env_.settings, env_.mailer, env_.rules_path, env_.services, env_.objects, env_.starter},
                 *this) {
  setWindowTitle(q(texts::kMainTitle));
  build();
  behaviour_.initialise();
}

// Builds four groups and the OK/Cancel box, then aligns the label columns, names the widgets, sets
// the tab order and wires each button to behaviour_.
void ZencfgWindow::build() {
  auto* root = new QVBoxLayout(this);

  // The agent.
  auto* agent_box = new QGroupBox(tr("Agent"), this);
  auto* agent = new QGridLayout(agent_box);
  agent_port_ = port_edit(agent_box);
  default_button_ = new QPushButton(tr("&Default"), agent_box);
  location_ = line_edit(kLocationFieldLimit, agent_box);
  contact_ = line_edit(kLocationFieldLimit, agent_box);
  service_status_ = new QLabel(agent_box);
  // Never narrower than the "agent stopped" text, so the row does not shrink when the status text
  // changes.
  service_status_->setMinimumWidth(service_status_->fontMetrics().horizontalAdvance(q(texts::kAgentStopped)) + 8);
  // This first text is replaced whenever show_agent runs.
  service_button_ = new QPushButton(q(texts::kStop), agent_box);
  agent->addWidget(label_for(tr("&Port Number"), agent_port_, agent_box), 0, 0);
  auto* port_row = new QHBoxLayout;
  port_row->addWidget(agent_port_);
  port_row->addWidget(default_button_);
  port_row->addStretch();
  agent->addLayout(port_row, 0, 1);
  agent->addWidget(label_for(tr("&Location"), location_, agent_box), 1, 0);
  agent->addWidget(location_, 1, 1);
  agent->addWidget(label_for(tr("&Contact"), contact_, agent_box), 2, 0);
  agent->addWidget(contact_, 2, 1);
  agent->addWidget(new QLabel(tr("Service Control"), agent_box), 3, 0);
  auto* service_row = new QHBoxLayout;
  service_row->addWidget(service_status_);
  service_row->addWidget(service_button_);
  service_row->addStretch();
  agent->addLayout(service_row, 3, 1);
  agent->setColumnStretch(1, 1);
  root->addWidget(agent_box);

  // The mail server.
  auto* server_box = new QGroupBox(tr("E-mail Server"), this);
  auto* server = new QGridLayout(server_box);
  smtp_server_ = line_edit(kSmtpServerFieldLimit, server_box);
  smtp_port_ = port_edit(server_box);
  account_button_ = new QPushButton(tr("&Account Settings..."), server_box);
  from_address_ = line_edit(kFromAddressFieldLimit, server_box);
  server->addWidget(label_for(tr("SMTP &Server Name"), smtp_server_, server_box), 0, 0);
  server->addWidget(smtp_server_, 0, 1);
  server->addWidget(label_for(tr("SMTP P&ort"), smtp_port_, server_box), 1, 0);
  auto* smtp_port_row = new QHBoxLayout;
  smtp_port_row->addWidget(smtp_port_);
  smtp_port_row->addStretch();
  smtp_port_row->addWidget(account_button_);
  server->addLayout(smtp_port_row, 1, 1);
  server->addWidget(label_for(tr("&From Address"), from_address_, server_box), 2, 0);
  server->addWidget(from_address_, 2, 1);
  server->setColumnStretch(1, 1);
  root->addWidget(server_box);

  // Notifications.
  auto* notification_box = new QGroupBox(tr("Notification"), this);
  auto* notify = new QGridLayout(notification_box);
  notification_ = new QCheckBox(tr("E-mail &Notification"), notification_box);
  notification_address_ = line_edit(kEmailAddressFieldLimit, notification_box);
  error_setting_ = new QPushButton(tr("Error Sett&ing..."), notification_box);
  notification_send_now_ = new QPushButton(tr("Send No&w"), notification_box);
  notify->addWidget(notification_, 0, 0, 1, 2);
  notify->addWidget(label_for(tr("E-mail Addr&ess"), notification_address_, notification_box), 1, 0);
  notify->addWidget(notification_address_, 1, 1);
  auto* notify_buttons = new QHBoxLayout;
  notify_buttons->addStretch();
  notify_buttons->addWidget(error_setting_);
  notify_buttons->addWidget(notification_send_now_);
  notify->addLayout(notify_buttons, 2, 0, 1, 2);
  notify->setColumnStretch(1, 1);
  root->addWidget(notification_box);

  // Reports.
  auto* report_box = new QGroupBox(tr("Report"), this);
  auto* report = new QGridLayout(report_box);
  report_ = new QCheckBox(tr("E-mail &Reports"), report_box);
  report_address_ = line_edit(kEmailAddressFieldLimit, report_box);
  schedule_ = new QLineEdit(report_box);
  // The schedule field only shows the summary from show_schedule_summary. It is changed through
  // the Setting button.
  schedule_->setReadOnly(true);
  // Click focus alone, together with its absence from the tab order below, keeps Tab from stopping
  // on it.
  schedule_->setFocusPolicy(Qt::ClickFocus);
  schedule_setting_ = new QPushButton(tr("Se&tting..."), report_box);
  csv_ = new QRadioButton(tr("CS&V"), report_box);
  xml_ = new QRadioButton(tr("&XML"), report_box);
  auto* formats = new QButtonGroup(report_box);  // selecting one clears the other
  formats->addButton(csv_);
  formats->addButton(xml_);
  report_send_now_ = new QPushButton(tr("Send Now"), report_box);
  report->addWidget(report_, 0, 0, 1, 2);
  report->addWidget(label_for(tr("E-&mail Address"), report_address_, report_box), 1, 0);
  report->addWidget(report_address_, 1, 1);
  // The buddy is the Setting button, since the summary field cannot be edited.
  report->addWidget(label_for(tr("Schedule"), schedule_setting_, report_box), 2, 0);
  auto* schedule_row = new QHBoxLayout;
  schedule_row->addWidget(schedule_, 1);
  schedule_row->addWidget(schedule_setting_);
  report->addLayout(schedule_row, 2, 1);
  report->addWidget(new QLabel(tr("Report Format"), report_box), 3, 0);
  auto* format_row = new QHBoxLayout;
  format_row->addWidget(csv_);
  format_row->addWidget(xml_);
  format_row->addStretch();
  format_row->addWidget(report_send_now_);
  report->addLayout(format_row, 3, 1);
  report->setColumnStretch(1, 1);
  root->addWidget(report_box);

  auto* buttons = new QDialogButtonBox(this);
  // The buttons are wired through their clicked signals below, not through the box's accepted and
  // rejected signals.
  ok_ = buttons->addButton(QDialogButtonBox::Ok);
  cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
  root->addWidget(buttons);

  // The first column of every group has one width, so the fields line up across the groups.
  int label_width = 0;
  // Takes the widest size hint among all child labels, except service_status_, whose text changes
  // at run time.
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label != service_status_) label_width = std::max(label_width, label->sizeHint().width());
  }
  // For example, if the widest label is 120 pixels, column 0 of all four grids is at least 120
  // pixels wide.
  for (QGridLayout* grid : {agent, server, notify, report}) grid->setColumnMinimumWidth(0, label_width);
  // The minimum width is seventy widths of 'x' in the dialog's font.
  setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 70);

  // Names for tests and accessibility tools.
  const std::pair<QWidget*, const char*> names[] = {
      {agent_port_, "agentPort"}, {default_button_, "defaultButton"}, {location_, "location"}, {contact_, "contact"},
      {service_status_, "serviceStatus"}, {service_button_, "serviceButton"}, {smtp_server_, "smtpServer"},
      {smtp_port_, "smtpPort"}, {account_button_, "accountSettings"}, {from_address_, "fromAddress"},
      {notification_, "notification"}, {notification_address_, "notificationAddress"},
      {error_setting_, "errorSetting"}, {notification_send_now_, "notificationSendNow"}, {report_, "report"},
      {report_address_, "reportAddress"}, {schedule_, "schedule"}, {schedule_setting_, "scheduleSetting"},
      {csv_, "csv"}, {xml_, "xml"}, {report_send_now_, "reportSendNow"}, {ok_, "ok"}, {cancel_, "cancel"}};
  // Latin-1 suits these plain ASCII names.
  for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

  // Tab order: top to bottom, left to right.
  QWidget* order[] = {agent_port_,   default_button_,       location_,         contact_,        service_button_,
                      smtp_server_,  smtp_port_,            account_button_,   from_address_,   notification_,
                      notification_address_, error_setting_, notification_send_now_, report_, report_address_,
                      schedule_setting_, csv_, xml_, report_send_now_, ok_, cancel_};
  // Links each widget to the next, pairwise from order[0]. schedule_ is not listed, so Tab skips
  // it.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(default_button_, &QPushButton::clicked, this, [this] { behaviour_.on_default(); });
  connect(service_button_, &QPushButton::clicked, this, [this] { behaviour_.on_service_button(); });
  connect(account_button_, &QPushButton::clicked, this, [this] { behaviour_.on_account_settings(); });
  connect(error_setting_, &QPushButton::clicked, this, [this] { behaviour_.on_error_setting(); });
  connect(schedule_setting_, &QPushButton::clicked, this, [this] { behaviour_.on_schedule_setting(); });
  connect(notification_send_now_, &QPushButton::clicked, this, [this] { behaviour_.on_send_now_notification(); });
  connect(report_send_now_, &QPushButton::clicked, this, [this] { behaviour_.on_send_now_report(); });
  connect(ok_, &QPushButton::clicked, this, [this] { behaviour_.on_ok(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { behaviour_.on_cancel(); });
  // Enter triggers OK, and OK goes to behaviour_.on_ok.
  ok_->setDefault(true);
}

// Reads every field as a string through s(), including the ports, so turning them into numbers is
// left to the caller.
ZencfgFields ZencfgWindow::fields() const {
  ZencfgFields f;
  f.agent_port = s(agent_port_->text());
  f.location = s(location_->text());
  f.contact = s(contact_->text());
  f.smtp_server = s(smtp_server_->text());
  f.smtp_port = s(smtp_port_->text());
  f.from_address = s(from_address_->text());
  f.notification = notification_->isChecked();
  f.notification_address = s(notification_address_->text());
  f.report = report_->isChecked();
  f.report_address = s(report_address_->text());
  // Only csv is reported. XML is implied when it is false.
  f.csv = csv_->isChecked();
  return f;
}

void ZencfgWindow::show_fields(const ZencfgFields& f) {
  agent_port_->setText(q(f.agent_port));
  location_->setText(q(f.location));
  contact_->setText(q(f.contact));
  smtp_server_->setText(q(f.smtp_server));
  smtp_port_->setText(q(f.smtp_port));
  from_address_->setText(q(f.from_address));
  notification_->setChecked(f.notification);
  notification_address_->setText(q(f.notification_address));
  report_->setChecked(f.report);
  report_address_->setText(q(f.report_address));
  // In an exclusive group, unchecking the checked button does nothing. When f.csv is false, it is
  // checking xml_ on the next line that clears csv_.
  csv_->setChecked(f.csv);
  xml_->setChecked(!f.csv);
}

void ZencfgWindow::show_agent(const std::string& status_text, const std::string& button_text, bool button_enabled) {
  service_status_->setText(q(status_text));
  service_button_->setText(q(button_text));
  service_button_->setEnabled(button_enabled);
}

void ZencfgWindow::show_schedule_summary(const std::string& text) {
  schedule_->setText(q(text));
  // Moves to the start, so a long summary shows its beginning instead of its end.
  schedule_->setCursorPosition(0);
}

void ZencfgWindow::focus(ZencfgField field) {
  // Any field other than AgentPort focuses the SMTP port.
  QLineEdit* edit = field == ZencfgField::AgentPort ? agent_port_ : smtp_port_;
  edit->setFocus();
  // Selects all the text, so typing replaces the rejected value.
  edit->selectAll();
}

void ZencfgWindow::show_message(const std::string& text, MessageIcon icon) {
  // Only Information keeps its icon. Every other MessageIcon shows as a warning.
  env_.prompter.inform(this, q(text), icon == MessageIcon::Information ? PromptIcon::Information : PromptIcon::Warning);
}

// Shows OK and Cancel with the information icon. Returns true for OK.
bool ZencfgWindow::confirm(const std::string& text) { return env_.prompter.ok_cancel(this, q(text), PromptIcon::Information); }

void ZencfgWindow::open_schedule() {
  ScheduleListWindow window(env_, this);
  // Runs modally. The exit code is ignored here.
  window.exec();
}

void ZencfgWindow::open_notification_settings() {
  NotificationWindow window(env_, this);
  window.exec();
}

// Opens the account window on the given server and port.
std::optional<ZencfgView::ServerAndPort> ZencfgWindow::open_account_settings(const std::string& server, int port) {
  AccountWindow window(env_, server, port, this);
  // Cancel or closing the window gives nullopt. Only an accepted window returns the values kept in
  // its behaviour object.
  if (window.exec() != QDialog::Accepted) return std::nullopt;
  return ServerAndPort{window.behaviour().server(), window.behaviour().port()};
}

// close(true) ends the modal loop with Accepted, and close(false) ends it with Rejected.
void ZencfgWindow::close(bool accepted) {
  if (accepted) {
    QDialog::accept();
  } else {
    QDialog::reject();
  }
}

}  // namespace zencfg::qt
