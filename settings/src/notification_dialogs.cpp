// The notification error settings and the per-type sub-dialog.
#include "notification_dialogs.h"

#include <cstdint>

#include "dialog_data.h"
#include "settings_texts.h"

namespace zencfg {
namespace {

using namespace zentari::mailer_entry;

// Indexed by error type number 0..14. The array size is tied to kErrorTypeCount, so the count and
// this list must change together.
constexpr std::array<const char*, kErrorTypeCount> kErrorTypeNames = {
    "Cover Open",
    "Paper Jams",
    "Toner Low/Ink low",
    "Replace Toner/Replace Ink",
    "Replace Drum",
    "Consumable Warnings (user repairable)",
    "Consumable Errors (user repairable)",
    "Consumable Warnings (requires Service Engineer)",
    "Consumable Errors (requires Service Engineer)",
    "Memory Errors",
    "Paper Input Errors",
    "Paper Output Errors",
    "Installation Errors",
    "Hardware/Mechanical Errors",
    "Miscellaneous Errors",
};

bool is_error_type(int n) { return n >= 0 && n < kErrorTypeCount; }

}  // namespace

const char* error_type_name(int number) {
  // Numbers outside 0..14, including the -1 of no selection, give the empty text instead of
  // indexing past the array.
  return is_error_type(number) ? kErrorTypeNames[static_cast<std::size_t>(number)] : "";
}

bool CNtfAdminSubDlg::accepts_digit(const std::string& field_text, bool has_selection, char digit) {
  if (digit < '0' || digit > '9') return false;
  // When text is selected any digit is taken; the limit is then enforced only by accept.
  if (has_selection) return true;
  std::int64_t value = 0;
  // Non-digit characters in the field are skipped, and the loop stops early once the value already
  // exceeds 99999. Example: field "9999" with '9' gives 99999 and is taken; "99999" with '0' gives
  // 999990 and is refused.
  for (char c : field_text) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    if (value > kMaxDelayHours) return false;
  }
  return value * 10 + (digit - '0') <= kMaxDelayHours;
}

std::optional<std::string> CNtfAdminSubDlg::accept(const std::string& delay_text, bool send_once) {
  // The delay must parse as an unsigned number in 0..99999. On refusal the record is left
  // untouched and the check's message is returned.
  const IntegerCheck check = check_unsigned(delay_text, 0, kMaxDelayHours);
  if (!check.ok()) return check.message;
  setting_.send_once = send_once;
  setting_.delay = *check.value;
  return std::nullopt;
}

NotificationRow CNotificationSettingDlg::row(int n) const {
  NotificationRow row;
  const auto i = static_cast<std::size_t>(n);
  row.name = error_type_name(n);
  // For example, a delay of 3 becomes "3 Hour/s".
  row.delay = std::to_string(delay_[i]) + " Hour/s";
  row.send_once = send_once_[i] != 0 ? "Send Once" : "";
  row.send = send_[i] != 0;
  return row;
}

void CNotificationSettingDlg::open() {
  view_.enable_setting(false);
  int resolved = 1;
  int ignore_sleep = 1;
  mailer_.ReadBool(kResolvedEmail, resolved);
  mailer_.ReadBool(kIgnoreSleepMessage, ignore_sleep);
  view_.show_switches(resolved != 0, ignore_sleep != 0);
  std::array<NotificationRow, kErrorTypeCount> rows;
  for (int n = 0; n < kErrorTypeCount; ++n) {
    const auto i = static_cast<std::size_t>(n);
    // Each value is set to its default (send on, send once on, delay 0) before its read, so a
    // value the read leaves alone stays at that default. The type number is passed as the index.
    send_[i] = 1;
    send_once_[i] = 1;
    delay_[i] = 0;
    mailer_.ReadBool(kEmailSend, send_[i], n);
    mailer_.ReadBool(kEmailSendOnce, send_once_[i], n);
    mailer_.ReadInt(kEmailDelay, delay_[i], n);
    rows[i] = row(n);
  }
  view_.show_rows(rows);
}

void CNotificationSettingDlg::on_selection_changed() { view_.enable_setting(is_error_type(view_.selected_row())); }

void CNotificationSettingDlg::on_setting() {
  const int n = view_.selected_row();
  if (!is_error_type(n)) return;
  const auto i = static_cast<std::size_t>(n);
  // The sub-dialog works on a copy. delay_ and send_once_ change only when it returns a record,
  // and update_row leaves the row's check box as the view has it.
  CNtfAdminSubDlg sub({n, delay_[i], send_once_[i] != 0});
  const auto result = view_.run_sub_dialog(sub);
  if (!result) return;
  delay_[i] = result->delay;
  send_once_[i] = result->send_once ? 1 : 0;
  view_.update_row(n, row(n));
}

void CNotificationSettingDlg::on_set_default() {
  if (!view_.confirm(texts::kSetToDefault)) return;
  std::array<NotificationRow, kErrorTypeCount> rows;
  for (int n = 0; n < kErrorTypeCount; ++n) {
    const auto i = static_cast<std::size_t>(n);
    // Defaults go only into the arrays, and nothing is written until OK. The switches are read
    // from the view before show_rows and are shown again with the same values.
    send_[i] = 1;
    delay_[i] = 0;
    send_once_[i] = 1;
    rows[i] = row(n);
  }
  const bool resolved = view_.resolved_email();
  const bool ignore_sleep = view_.ignore_sleep();
  view_.show_rows(rows);
  view_.show_switches(resolved, ignore_sleep);
}

void CNotificationSettingDlg::on_ok() {
  mailer_.WriteBool(kResolvedEmail, view_.resolved_email() ? 1 : 0);
  mailer_.WriteBool(kIgnoreSleepMessage, view_.ignore_sleep() ? 1 : 0);
  for (int n = 0; n < kErrorTypeCount; ++n) {
    const auto i = static_cast<std::size_t>(n);
    // Send flags are taken from the row check boxes at OK time, not from send_. Delays and
    // send-once come from the arrays kept by on_setting.
    send_[i] = view_.row_checked(n) ? 1 : 0;
    mailer_.WriteBool(kEmailSend, send_[i], n);
    mailer_.WriteInt(kEmailDelay, delay_[i], n);
    mailer_.WriteBool(kEmailSendOnce, send_once_[i], n);
  }
  view_.close(true);
}

}  // namespace zencfg
