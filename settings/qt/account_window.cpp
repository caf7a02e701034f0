// The SMTP account settings window.
#include "account_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "qt_text.h"
#include "settings_texts.h"
#include "zencfg_dlg.h"

namespace zencfg::qt {

// The widgets are built, named and put in tab order first; then behaviour_.open() fills them, and
// only after that are the change signals connected. Filling the fields therefore never calls
// on_controls_changed.
AccountWindow::AccountWindow(DialogEnvironment& environment, const std::string& server, int port, QWidget* parent)
    : QDialog(parent), env_(environment), behaviour_(env_.mailer, *this, server, port) {
  setWindowTitle(q(texts::kAccountTitle));
  // The minimum width is 48 widths of 'x', so it scales with the font.
  setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
  auto* root = new QVBoxLayout(this);

  auto* server_form = new QFormLayout;
  server_ = new QLineEdit(this);
  server_->setMaxLength(kAccountServerLimit);
  port_ = new QLineEdit(this);
  port_->setMaxLength(kPortFieldLimit);
  // Only digits can be typed, and an empty field is allowed. The validator is parented to port_,
  // so it is deleted with it.
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port_));
  // The field is as wide as seven zeros plus a 16-pixel margin.
  port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
  auto* server_label = new QLabel(tr("SMTP &Server Name"), this);
  server_label->setBuddy(server_);
  auto* port_label = new QLabel(tr("SMTP P&ort"), this);
  port_label->setBuddy(port_);
  server_form->addRow(server_label, server_);
  server_form->addRow(port_label, port_);
  root->addLayout(server_form);

  auto* method_box = new QGroupBox(tr("Authentication method"), this);
  auto* method = new QVBoxLayout(method_box);
  auth_none_ = new QRadioButton(tr("&None"), method_box);
  auth_smtp_ = new QRadioButton(tr("SMTP-&AUTH"), method_box);
  // The group makes None and SMTP-AUTH exclusive; it is separate from the SSL/TLS group below.
  auto* auth_choice = new QButtonGroup(method_box);
  auth_choice->addButton(auth_none_);
  auth_choice->addButton(auth_smtp_);
  method->addWidget(auth_none_);
  method->addWidget(auth_smtp_);

  auth_group_ = new QGroupBox(tr("SMTP-AUTH"), method_box);
  auto* auth = new QGridLayout(auth_group_);
  ntlm_ = new QCheckBox(tr("Use NTL&M"), auth_group_);
  user_ = new QLineEdit(auth_group_);
  user_->setMaxLength(kAccountUserLimit);
  password_ = new QLineEdit(auth_group_);
  password_confirm_ = new QLineEdit(auth_group_);
  for (QLineEdit* edit : {password_, password_confirm_}) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*', as the masked fields show it
    edit->setMaxLength(kAccountPasswordLimit);
  }
  domain_ = new QLineEdit(auth_group_);
  domain_->setMaxLength(kAccountDomainLimit);
  auto* user_label = new QLabel(tr("&User Name"), auth_group_);
  user_label->setBuddy(user_);
  auto* password_label = new QLabel(tr("&Password"), auth_group_);
  password_label->setBuddy(password_);
  auto* confirm_label = new QLabel(tr("Password(&confirm)"), auth_group_);
  confirm_label->setBuddy(password_confirm_);
  domain_label_ = new QLabel(tr("&Domain Name"), auth_group_);
  domain_label_->setBuddy(domain_);
  auth->addWidget(ntlm_, 0, 0, 1, 2);
  auth->addWidget(user_label, 1, 0);
  auth->addWidget(user_, 1, 1);
  auth->addWidget(password_label, 2, 0);
  auth->addWidget(password_, 2, 1);
  auth->addWidget(confirm_label, 3, 0);
  auth->addWidget(password_confirm_, 3, 1);
  auth->addWidget(domain_label_, 4, 0);
  auth->addWidget(domain_, 4, 1);
  auth->setColumnStretch(1, 1);
  method->addWidget(auth_group_);
  root->addWidget(method_box);
  // The server and port fields sit in this list along with the SMTP-AUTH group, so apply_enables
  // turns all of them on or off by the same auth_group flag.
  auth_widgets_ = {auth_group_, server_label, server_, port_label, port_};

  auto* security_box = new QGroupBox(tr("SMTP over SSL/TLS"), this);
  auto* security = new QHBoxLayout(security_box);
  tls_none_ = new QRadioButton(tr("Non&e"), security_box);
  ssl_ = new QRadioButton(tr("SS&L"), security_box);
  tls_ = new QRadioButton(tr("&TLS"), security_box);
  auto* security_choice = new QButtonGroup(security_box);
  for (QRadioButton* button : {tls_none_, ssl_, tls_}) {
    security_choice->addButton(button);
    security->addWidget(button);
  }
  security->addStretch();
  verify_ = new QCheckBox(tr("&Verify Server Certificate"), this);
  auto* security_column = new QVBoxLayout;
  security_column->addWidget(security_box);
  security_column->addWidget(verify_);
  root->addLayout(security_column);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QDialogButtonBox::Ok);
  cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
  root->addWidget(buttons);
  ok_->setDefault(true);

  const std::pair<QWidget*, const char*> names[] = {
      {server_, "server"}, {port_, "port"}, {auth_none_, "authNone"}, {auth_smtp_, "authSmtp"}, {ntlm_, "ntlm"},
      {user_, "user"}, {password_, "password"}, {password_confirm_, "passwordConfirm"}, {domain_, "domain"},
      {tls_none_, "encryptionNone"}, {ssl_, "ssl"}, {tls_, "tls"}, {verify_, "verify"}, {ok_, "ok"},
      {cancel_, "cancel"}};
  // The object names let tests find each control by name.
  for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

  QWidget* order[] = {server_, port_, auth_none_, auth_smtp_, ntlm_, user_, password_, password_confirm_, domain_,
                      tls_none_, ssl_, tls_, verify_, ok_, cancel_};
  // Each control is chained to the next, so Tab follows the order of the array.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  behaviour_.open();

  // Only the radio buttons, NTLM and the two password fields recompute the enables. Edits to
  // server, port, user or domain do not trigger it.
  auto changed = [this] { behaviour_.on_controls_changed(); };
  for (QRadioButton* button : {auth_none_, auth_smtp_, tls_none_, ssl_, tls_}) connect(button, &QRadioButton::toggled, this, changed);
  connect(ntlm_, &QCheckBox::toggled, this, changed);
  connect(password_, &QLineEdit::textChanged, this, changed);
  connect(password_confirm_, &QLineEdit::textChanged, this, changed);
  connect(ok_, &QPushButton::clicked, this, [this] { on_ok(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The watcher reports on the window's thread, so on_check_done may touch the widgets.
  connect(&watcher_, &QFutureWatcher<int>::finished, this, [this] { on_check_done(watcher_.result()); });
}

AccountWindow::~AccountWindow() {
  // A check still running keeps its own copy of the account and the checker; only its result
  // would reach this window, and the watcher dies with it.
  watcher_.disconnect();
  // This undoes the cursor that on_ok set for a check that never finished.
  if (checking_) QApplication::restoreOverrideCursor();
}

// The port is returned as text, unchecked. When neither SSL nor TLS is checked, the encryption is
// None.
AccountFields AccountWindow::fields() const {
  AccountFields f;
  f.server = s(server_->text());
  f.port = s(port_->text());
  f.auth = auth_smtp_->isChecked() ? AuthChoice::SmtpAuth : AuthChoice::None;
  f.use_ntlm = ntlm_->isChecked();
  f.user = s(user_->text());
  f.password = s(password_->text());
  f.password_confirm = s(password_confirm_->text());
  f.domain = s(domain_->text());
  f.encryption = ssl_->isChecked() ? EncryptionChoice::Ssl : tls_->isChecked() ? EncryptionChoice::Tls : EncryptionChoice::None;
  f.verify_certificate = verify_->isChecked();
  return f;
}

// Any auth value other than SmtpAuth checks None, and any encryption other than Ssl or Tls checks
// the None button. Checking one radio button unchecks its partners through the button groups.
void AccountWindow::show_fields(const AccountFields& f) {
  server_->setText(q(f.server));
  port_->setText(q(f.port));
  (f.auth == AuthChoice::SmtpAuth ? auth_smtp_ : auth_none_)->setChecked(true);
  ntlm_->setChecked(f.use_ntlm);
  user_->setText(q(f.user));
  password_->setText(q(f.password));
  password_confirm_->setText(q(f.password_confirm));
  domain_->setText(q(f.domain));
  (f.encryption == EncryptionChoice::Ssl ? ssl_ : f.encryption == EncryptionChoice::Tls ? tls_ : tls_none_)->setChecked(true);
  verify_->setChecked(f.verify_certificate);
}

void AccountWindow::apply_enables(const AccountEnables& enables) {
  for (QWidget* widget : auth_widgets_) widget->setEnabled(enables.auth_group);
  domain_->setEnabled(enables.domain);
  domain_label_->setEnabled(enables.domain);
  // OK stays off while a check runs, whatever the behaviour allows.
  ok_->setEnabled(enables.ok && !checking_);
  verify_->setEnabled(enables.verify_certificate);
}

void AccountWindow::show_message(const std::string& text) { env_.prompter.inform(this, q(text), PromptIcon::Warning); }

// Clicks during a check are ignored. prepare_ok decides between staying open, closing as Cancel,
// and checking the server.
void AccountWindow::on_ok() {
  if (checking_) return;
  switch (behaviour_.prepare_ok()) {
    case CSmtpAccountSettingDlg::OkStep::StayOpen: return;
    case CSmtpAccountSettingDlg::OkStep::CloseAsCancel: reject(); return;
    case CSmtpAccountSettingDlg::OkStep::CheckServer: break;
  }
  // checking_ is set first, so apply_enables keeps OK off until the result arrives.
  checking_ = true;
  ok_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::shared_ptr<MailServerChecker> checker = env_.checker;
  const SmtpAccountRecord record = behaviour_.record();
  // The lambda holds its own shared pointer to the checker and a copy of the record, so the worker
  // does not depend on the window staying open.
  watcher_.setFuture(QtConcurrent::run([checker, record] { return checker->check(record); }));
}

// finish_check decides whether the account was stored. The enables are recomputed after checking_
// is cleared, which turns OK back on, and the window closes as accepted only when the account was
// stored.
void AccountWindow::on_check_done(int result) {
  checking_ = false;
  QApplication::restoreOverrideCursor();
  const bool stored = behaviour_.finish_check(result);
  emit check_finished(result);
  behaviour_.on_controls_changed();
  if (stored) accept();
}

}  // namespace zencfg::qt
