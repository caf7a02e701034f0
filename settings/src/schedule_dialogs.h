#pragma once
// The behaviour of the schedule list CLogScheduleDlg ("Schedule") and of the entry editor
// CSCheduleUI ("Schedule Setting"). The list edits the report rules of the rules file; the file is
// written only by the list's OK, which then asks the running scheduler to reload.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "machine_seams.h"
#include "schedule_ini.h"

namespace zencfg {

inline constexpr std::size_t kMaxScheduleLines = 32;

// The editor's controls as indices: hour item 0..23, minute item 0..3 (quarters), weekday item
// 0..6, the day field and the kind's radio button.
struct ScheduleEditorState {
  int hour_item = 0;
  int minute_item = 0;
  int weekday_item = 0;
  int day = 1;
  ScheduleKind kind = ScheduleKind::Daily;
};

inline constexpr std::array<const char*, 4> kMinuteItems = {"00", "15", "30", "45"};
inline constexpr std::array<const char*, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                             "Thursday", "Friday", "Saturday"};
inline constexpr int kHourItemCount = 24;

class CSCheduleUI {
 public:
  CSCheduleUI(bool adding, ScheduleEntry entry) : adding_(adding), entry_(entry), unchanged_(std::move(entry)) {}

  // What the controls show for the entry.
  ScheduleEditorState shown() const;
  // OK with the controls' state: the edited entry, or nullopt when the editor ends as Cancel
  // (editing, and nothing that matters changed).
  std::optional<ScheduleEntry> accept(const ScheduleEditorState& state);
  // Cancel: the entry as it came in.
  const ScheduleEntry& entry() const { return entry_; }
  bool adding() const { return adding_; }

 private:
  bool adding_;
  ScheduleEntry entry_;
  ScheduleEntry unchanged_;
};

class ScheduleListView {
 public:
  virtual ~ScheduleListView() = default;
  virtual void show_lines(const std::vector<std::string>& lines) = 0;
  virtual void enable_buttons(bool add, bool edit, bool remove) = 0;
  // Rows currently selected (in list order) and the row with the focus (-1 for none).
  virtual std::vector<int> selected_lines() const = 0;
  virtual int focus_line() const = 0;
  virtual void show_message(const std::string& text) = 0;
  // Yes/No question; true for Yes.
  virtual bool ask_yes_no(const std::string& text) = 0;
  // Runs the entry editor modally; the edited entry on OK.
  virtual std::optional<ScheduleEntry> run_editor(CSCheduleUI& editor) = 0;
  virtual void close(bool accepted) = 0;
};

class CLogScheduleDlg {
 public:
  CLogScheduleDlg(std::string rules_path, ProgramStarter& starter, ScheduleListView& view)
      : rules_(std::move(rules_path)), starter_(starter), view_(view) {}

  void open();
  void on_selection_changed();
  void on_add();
  void on_edit();
  void on_delete();
  void on_ok();
  void on_cancel() { view_.close(false); }

  const std::vector<ScheduleEntry>& editable() const { return editable_; }

 private:
  void refill();
  bool has_duplicate(const ScheduleEntry& entry, std::optional<std::size_t> except) const;

  CScheduleIni rules_;
  ProgramStarter& starter_;
  ScheduleListView& view_;
  std::vector<ScheduleEntry> editable_;
};

}  // namespace zencfg
