// The schedule list and the entry editor.
#include "schedule_dialogs.h"

#include <algorithm>

#include "settings_texts.h"

namespace zencfg {

ScheduleEditorState CSCheduleUI::shown() const {
  ScheduleEditorState state;
  // Out-of-range stored values are shown as the first item. The minute maps to its quarter by
  // integer division: minute 40 shows item 2, "30".
  state.hour_item = entry_.hour >= 0 && entry_.hour < kHourItemCount ? entry_.hour : 0;
  state.minute_item = entry_.minute >= 0 && entry_.minute <= 59 ? entry_.minute / 15 : 0;
  state.weekday_item = entry_.weekday >= 0 && entry_.weekday < static_cast<int>(kWeekdayNames.size()) ? entry_.weekday : 0;
  // A day of 0 shows as 1; other days pass through unchecked.
  state.day = entry_.day == 0 ? 1 : entry_.day;
  // Any kind other than monthly or weekly, hourly included, is shown with the daily button.
  state.kind = entry_.kind == ScheduleKind::Monthly  ? ScheduleKind::Monthly
               : entry_.kind == ScheduleKind::Weekly ? ScheduleKind::Weekly
                                                     : ScheduleKind::Daily;
  return state;
}

std::optional<ScheduleEntry> CSCheduleUI::accept(const ScheduleEditorState& state) {
  ScheduleEntry edited = entry_;
  edited.kind = state.kind;
  // The controls are brought back into range: a day outside 1..31 becomes 1, and minute item 2
  // becomes minute 30.
  edited.day = state.day < 1 || state.day > 31 ? 1 : state.day;
  edited.weekday = std::clamp(state.weekday_item, 0, static_cast<int>(kWeekdayNames.size()) - 1);
  edited.hour = std::clamp(state.hour_item, 0, kHourItemCount - 1);
  edited.minute = std::clamp(state.minute_item, 0, static_cast<int>(kMinuteItems.size()) - 1) * 15;
  if (!adding_) {
    // When editing, the weekday counts only for weekly entries and the day only for monthly ones.
    // If nothing that counts changed, the incoming entry is restored and nullopt ends the editor
    // as Cancel.
    const bool same = edited.kind == unchanged_.kind && edited.hour == unchanged_.hour &&
                      edited.minute == unchanged_.minute &&
                      (edited.kind != ScheduleKind::Weekly || edited.weekday == unchanged_.weekday) &&
                      (edited.kind != ScheduleKind::Monthly || edited.day == unchanged_.day);
    if (same) {
      entry_ = unchanged_;
      return std::nullopt;
    }
  }
  entry_ = edited;
  return edited;
}

void CLogScheduleDlg::open() {
  rules_.Load();
  editable_.clear();
  // Only editable report rules enter the list. All other rules stay in rules_ and are written back
  // by Save.
  for (const ScheduleEntry& entry : rules_.entries()) {
    if (entry.is_editable_report()) editable_.push_back(entry);
  }
  refill();
}

void CLogScheduleDlg::refill() {
  std::vector<std::string> lines;
  // At most 32 lines are shown, and Add stays enabled only below that. Edit and Delete start
  // disabled until on_selection_changed sees a selection.
  for (std::size_t i = 0; i < editable_.size() && i < kMaxScheduleLines; ++i) lines.push_back(describe(editable_[i]));
  view_.show_lines(lines);
  view_.enable_buttons(lines.size() < kMaxScheduleLines, false, false);
}

void CLogScheduleDlg::on_selection_changed() {
  const std::size_t selected = view_.selected_lines().size();
  // Edit needs exactly one selected line; Delete needs at least one.
  view_.enable_buttons(editable_.size() < kMaxScheduleLines, selected == 1, selected >= 1);
}

bool CLogScheduleDlg::has_duplicate(const ScheduleEntry& entry, std::optional<std::size_t> except) const {
  for (std::size_t i = 0; i < editable_.size(); ++i) {
    // The skipped index keeps an edited entry from matching its own old position.
    if (except && *except == i) continue;
    if (is_duplicate(editable_[i], entry)) return true;
  }
  return false;
}

void CLogScheduleDlg::on_add() {
  if (editable_.size() >= kMaxScheduleLines) return;
  ScheduleEntry fresh;
  // A new entry has no stored rule; this flag is what makes is_editable_report true for it.
  fresh.well_formed_report = true;
  CSCheduleUI editor(true, fresh);
  if (auto result = view_.run_editor(editor)) {
    if (has_duplicate(*result, std::nullopt)) {
      view_.show_message(texts::kDuplication);
    } else {
      editable_.push_back(*result);
    }
  }
  // The list is rebuilt even when the editor was cancelled or the entry was refused.
  refill();
}

void CLogScheduleDlg::on_edit() {
  const int line = view_.focus_line();
  if (line < 0 || static_cast<std::size_t>(line) >= editable_.size()) return;
  const auto index = static_cast<std::size_t>(line);
  CSCheduleUI editor(false, editable_[index]);
  if (auto result = view_.run_editor(editor)) {
    if (has_duplicate(*result, index)) {
      view_.show_message(texts::kDuplication);
      editable_.erase(editable_.begin() + line);
    } else {
      editable_[index] = *result;
    }
  }
  refill();
}

void CLogScheduleDlg::on_delete() {
  std::vector<int> lines = view_.selected_lines();
  for (int line : lines) {
    // Every index is checked before anything is erased, so one bad index leaves the list
    // unchanged.
    if (line < 0 || static_cast<std::size_t>(line) >= editable_.size()) {
      view_.show_message(texts::kInternalErrorLower);
      return;
    }
  }
  if (lines.empty()) return;
  if (!view_.ask_yes_no(texts::kDeleteSchedule)) return;
  // Indices are sorted, de-duplicated and erased from the highest down so that earlier positions
  // stay valid. A selection of {3, 1, 3} becomes {1, 3}, and 3 is erased before 1.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) editable_.erase(editable_.begin() + *it);
  refill();
}

void CLogScheduleDlg::on_ok() {
  // Save rewrites the section from the rules loaded at open plus editable_; the reload command is
  // started only after that.
  rules_.Save(editable_);
  starter_.start(kSchedulerReload);
  view_.close(true);
}

}  // namespace zencfg
