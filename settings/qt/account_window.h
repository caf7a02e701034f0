#pragma once
// The SMTP account settings ("Account Settings") in Qt Widgets. The server check runs on a worker
// thread, so the window stays responsive while the server answers (or does not): Cancel stays
// available and closes the window at once; a check still running then ends within its timeout
// and its result is dropped.
#include <QDialog>
#include <QFutureWatcher>

#include "dialog_environment.h"
#include "smtp_account_dlg.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zencfg::qt {

class AccountWindow : public QDialog, public AccountView {
  Q_OBJECT

 public:
  AccountWindow(DialogEnvironment& environment, const std::string& server, int port, QWidget* parent = nullptr);
  ~AccountWindow() override;
  CSmtpAccountSettingDlg& behaviour() { return behaviour_; }
  // Whether a server check is running.
  bool checking() const { return checking_; }

  // AccountView
  AccountFields fields() const override;
  void show_fields(const AccountFields& fields) override;
  void apply_enables(const AccountEnables& enables) override;
  void show_message(const std::string& text) override;

 signals:
  void check_finished(int result);

 private:
  void on_ok();
  void on_check_done(int result);

  DialogEnvironment& env_;
  CSmtpAccountSettingDlg behaviour_;
  QFutureWatcher<int> watcher_;
  bool checking_ = false;

  QLineEdit* server_ = nullptr;
  QLineEdit* port_ = nullptr;
  QRadioButton* auth_none_ = nullptr;
  QRadioButton* auth_smtp_ = nullptr;
  QGroupBox* auth_group_ = nullptr;
  QCheckBox* ntlm_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* password_confirm_ = nullptr;
  QLabel* domain_label_ = nullptr;
  QLineEdit* domain_ = nullptr;
  QList<QWidget*> auth_widgets_;
  QRadioButton* tls_none_ = nullptr;
  QRadioButton* ssl_ = nullptr;
  QRadioButton* tls_ = nullptr;
  QCheckBox* verify_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace zencfg::qt
