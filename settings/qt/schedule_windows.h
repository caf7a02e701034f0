/*
 * Declares the schedule dialogs. ScheduleListWindow is the ScheduleListView of the CLogScheduleDlg
 * it owns: list and button events go to that object, which answers through the view methods.
 * Adding or editing an entry runs a modal ScheduleEditorWindow over a CSCheduleUI. The editor
 * window holds widget pointers and the accepted entry. Its accessors hand out the widgets
 * themselves, not copies of their values.
 */
#pragma once
// The schedule list ("Schedule") and the entry editor ("Schedule Setting") in Qt Widgets.
#include <QDialog>

#include "dialog_environment.h"
#include "schedule_dialogs.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zencfg::qt {

class ScheduleEditorWindow : public QDialog {
  Q_OBJECT

 public:
  ScheduleEditorWindow(CSCheduleUI& editor, QWidget* parent = nullptr);
  // The edited entry when the editor ended with OK.
  const std::optional<ScheduleEntry>& result() const { return result_; }

  QComboBox* hours() const { return hours_; }
  QComboBox* minutes() const { return minutes_; }
  QComboBox* weekdays() const { return weekdays_; }
  QSpinBox* day() const { return day_; }
  QRadioButton* daily() const { return daily_; }
  QRadioButton* weekly() const { return weekly_; }
  QRadioButton* monthly() const { return monthly_; }

 private:
  void on_ok();

  // Held by reference, so the CSCheduleUI must outlive the window.
  CSCheduleUI& editor_;
  // Stays empty unless on_ok received an entry from editor_.accept.
  std::optional<ScheduleEntry> result_;
  QComboBox* hours_ = nullptr;
  QComboBox* minutes_ = nullptr;
  QComboBox* weekdays_ = nullptr;
  QSpinBox* day_ = nullptr;
  QRadioButton* daily_ = nullptr;
  QRadioButton* weekly_ = nullptr;
  QRadioButton* monthly_ = nullptr;
};

class ScheduleListWindow : public QDialog, public ScheduleListView {
  Q_OBJECT

 public:
  ScheduleListWindow(DialogEnvironment& environment, QWidget* parent = nullptr);
  CLogScheduleDlg& behaviour() { return behaviour_; }
  QListWidget* list() const { return list_; }

  // ScheduleListView
  void show_lines(const std::vector<std::string>& lines) override;
  void enable_buttons(bool add, bool edit, bool remove) override;
  std::vector<int> selected_lines() const override;
  int focus_line() const override;
  void show_message(const std::string& text) override;
  bool ask_yes_no(const std::string& text) override;
  std::optional<ScheduleEntry> run_editor(CSCheduleUI& editor) override;
  void close(bool accepted) override;

 protected:
  // Escape and closing the window go to behaviour_.on_cancel, so the dialog ends only when the
  // behaviour calls close().
  void reject() override { behaviour_.on_cancel(); }

 private:
  DialogEnvironment& env_;
  // Declared after env_, so the constructor can build it from env_.rules_path and env_.starter.
  CLogScheduleDlg behaviour_;
  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* delete_ = nullptr;
};

}  // namespace zencfg::qt
