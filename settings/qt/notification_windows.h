/*
 * Declares two dialogs. NotificationWindow is both a QDialog and the NotificationView of the
 * CNotificationSettingDlg it owns: widget events reach that object, and it answers through the
 * view methods. Because env_ is declared before behaviour_, env_ is already bound when behaviour_
 * is built. NotificationSubWindow edits one CNtfAdminSubDlg through a delay field and a send-once
 * box, and can ask questions through the Prompter it keeps.
 */
#pragma once
// The notification error settings ("Notification Error Settings") and the per-type sub-dialog
// ("Notification Settings") in Qt Widgets.
#include <QDialog>

#include "dialog_environment.h"
#include "notification_dialogs.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zencfg::qt {

class NotificationSubWindow : public QDialog {
  Q_OBJECT

 public:
  NotificationSubWindow(CNtfAdminSubDlg& sub, Prompter& prompter, QWidget* parent = nullptr);
  QLineEdit* delay() const { return delay_; }
  QCheckBox* send_once() const { return send_once_; }

 private:
  CNtfAdminSubDlg& sub_;
  Prompter& prompter_;
  QLineEdit* delay_ = nullptr;
  QCheckBox* send_once_ = nullptr;
};

class NotificationWindow : public QDialog, public NotificationView {
  Q_OBJECT

 public:
  NotificationWindow(DialogEnvironment& environment, QWidget* parent = nullptr);
  CNotificationSettingDlg& behaviour() { return behaviour_; }
  QTreeWidget* rows() const { return rows_; }

  // NotificationView
  void show_switches(bool resolved_email, bool ignore_sleep) override;
  void show_rows(const std::array<NotificationRow, kErrorTypeCount>& rows) override;
  void update_row(int row, const NotificationRow& texts) override;
  void enable_setting(bool enabled) override;
  bool resolved_email() const override;
  bool ignore_sleep() const override;
  bool row_checked(int row) const override;
  int selected_row() const override;
  bool confirm(const std::string& text) override;
  std::optional<ErrorTypeSetting> run_sub_dialog(CNtfAdminSubDlg& sub) override;
  void close(bool accepted) override;

 protected:
  // Escape and closing the window land here and go to behaviour_.on_cancel instead of closing, so
  // the window ends only when the behaviour calls close().
  void reject() override { behaviour_.on_cancel(); }

 private:
  DialogEnvironment& env_;
  CNotificationSettingDlg behaviour_;
  QCheckBox* resolved_ = nullptr;
  QCheckBox* ignore_sleep_ = nullptr;
  QTreeWidget* rows_ = nullptr;
  QPushButton* setting_ = nullptr;
};

}  // namespace zencfg::qt
