/*
 * A Qt dialog that is the ZencfgView of the CZencfgDlg it owns. fields() hands the values typed
 * into the widgets to that object. The show_ methods put its data into the widgets, and the open_
 * methods run the sub-dialogs. open_account_settings gives back a new server and port, or nullopt.
 * The widget pointers stay null until build() creates the widgets, so the view methods can only be
 * used after that.
 */
#pragma once
// The main settings dialog ("Zentari") in Qt Widgets: it shows the fields of CZencfgDlg and
// forwards the buttons to it.
#include <QDialog>

#include "dialog_environment.h"
#include "zencfg_dlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zencfg::qt {

class ZencfgWindow : public QDialog, public ZencfgView {
  Q_OBJECT

 public:
  explicit ZencfgWindow(DialogEnvironment& environment, QWidget* parent = nullptr);

  // Gives callers, such as the tests and the program, the behaviour object, so that they can drive
  // the dialog's logic without clicking.
  CZencfgDlg& behaviour() { return behaviour_; }

  // ZencfgView
  ZencfgFields fields() const override;
  void show_fields(const ZencfgFields& fields) override;
  void show_agent(const std::string& status_text, const std::string& button_text, bool button_enabled) override;
  void show_schedule_summary(const std::string& text) override;
  void focus(ZencfgField field) override;
  void show_message(const std::string& text, MessageIcon icon) override;
  bool confirm(const std::string& text) override;
  void open_schedule() override;
  void open_notification_settings() override;
  std::optional<ServerAndPort> open_account_settings(const std::string& server, int port) override;
  void close(bool accepted) override;

 protected:
  // Escape and the window's close button both end in QDialog::reject. Overriding it sends them to
  // on_cancel, so the behaviour object handles Cancel instead of QDialog closing the dialog
  // itself.
  void reject() override { behaviour_.on_cancel(); }

 private:
  void build();

  // This is a reference, so the environment must outlive the window.
  DialogEnvironment& env_;
  CZencfgDlg behaviour_;

  QLineEdit* agent_port_ = nullptr;
  QPushButton* default_button_ = nullptr;
  QLineEdit* location_ = nullptr;
  QLineEdit* contact_ = nullptr;
  QLabel* service_status_ = nullptr;
  QPushButton* service_button_ = nullptr;
  QLineEdit* smtp_server_ = nullptr;
  QLineEdit* smtp_port_ = nullptr;
  QPushButton* account_button_ = nullptr;
  QLineEdit* from_address_ = nullptr;
  QCheckBox* notification_ = nullptr;
  QLineEdit* notification_address_ = nullptr;
  QPushButton* error_setting_ = nullptr;
  QPushButton* notification_send_now_ = nullptr;
  QCheckBox* report_ = nullptr;
  QLineEdit* report_address_ = nullptr;
  QLineEdit* schedule_ = nullptr;
  QPushButton* schedule_setting_ = nullptr;
  QRadioButton* csv_ = nullptr;
  QRadioButton* xml_ = nullptr;
  QPushButton* report_send_now_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace zencfg::qt
