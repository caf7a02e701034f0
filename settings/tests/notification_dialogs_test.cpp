// The notification error settings and the per-type sub-dialog.
#include <gtest/gtest.h>

#include "notification_dialogs.h"
#include "settings_fixture.h"

namespace zencfg {
namespace {

using test_support::SettingsFixture;

// Keeps the dialog's screen in plain fields. What the dialog shows lands in them, and what the
// dialog reads comes from them, so a test sets a field to play the user and reads one to see the
// screen.
class FakeNotificationView : public NotificationView {
 public:
  bool resolved = false, sleep = false;
  std::array<NotificationRow, kErrorTypeCount> rows;
  bool setting_enabled = true;
  int selected = -1;
  bool confirm_answer = true;
  std::function<std::optional<ErrorTypeSetting>(CNtfAdminSubDlg&)> sub_dialog;
  int sub_dialogs_run = 0;
  // Empty until the dialog ends, then true for OK and false for Cancel, so a test can tell "not
  // closed" from "cancelled".
  std::optional<bool> closed;

  void show_switches(bool r, bool s) override {
    resolved = r;
    sleep = s;
  }
  void show_rows(const std::array<NotificationRow, kErrorTypeCount>& r) override { rows = r; }
  // Only the delay and send-once texts are replaced. The row's name and send check box keep their
  // state, which the Setting test relies on.
  void update_row(int row, const NotificationRow& texts) override {
    rows[static_cast<std::size_t>(row)].delay = texts.delay;
    rows[static_cast<std::size_t>(row)].send_once = texts.send_once;
  }
  void enable_setting(bool enabled) override { setting_enabled = enabled; }
  bool resolved_email() const override { return resolved; }
  bool ignore_sleep() const override { return sleep; }
  bool row_checked(int row) const override { return rows[static_cast<std::size_t>(row)].send; }
  int selected_row() const override { return selected; }
  bool confirm(const std::string&) override { return confirm_answer; }
  // Counts each run so a test can prove the sub-dialog never opened. With no script set, the run
  // ends as if cancelled.
  std::optional<ErrorTypeSetting> run_sub_dialog(CNtfAdminSubDlg& sub) override {
    ++sub_dialogs_run;
    return sub_dialog ? sub_dialog(sub) : std::nullopt;
  }
  void end_dialog(bool accepted) override { closed = accepted; }
};

class NotificationTest : public SettingsFixture {
 protected:
  FakeNotificationView view_;
  CNotificationSettingDlg dialog_{mailer_, view_};
};

// Opening with no mailer file shows every row on its defaults and writes nothing. OK then writes
// 47 NOTIFICATION keys, among them both switches and the Send, Delay and Send Once keys of every
// row.
TEST_F(NotificationTest, EmptyFileShowsTheDefaultsAndOkWritesAllFortySevenKeys) {
  dialog_.open();
  // The view's selected row starts at -1, and with no row selected the Setting button is disabled.
  EXPECT_FALSE(view_.setting_enabled);
  EXPECT_TRUE(view_.resolved);
  EXPECT_TRUE(view_.sleep);
  for (int n = 0; n < kErrorTypeCount; ++n) {
    const NotificationRow& row = view_.rows[static_cast<std::size_t>(n)];
    EXPECT_EQ(row.name, error_type_name(n));
    // A delay is shown as its hours followed by " Hour/s". The send-once column reads "Send Once"
    // only when that flag is on; row 2 in the next test shows an empty text for OFF.
    EXPECT_EQ(row.delay, "0 Hour/s");
    EXPECT_EQ(row.send_once, "Send Once");
    EXPECT_TRUE(row.send);
  }
  EXPECT_EQ(view_.rows[4].name, "Replace Drum");
  EXPECT_FALSE(platform::fs::exists(mailer_path_));
  dialog_.on_ok();
  EXPECT_EQ(view_.closed, true);
  EXPECT_EQ(platform::ini::key_names(mailer_path_, "NOTIFICATION").size(), 47u);
  EXPECT_EQ(file_value("NOTIFICATION", "Resolved Email"), "ON");
  EXPECT_EQ(file_value("NOTIFICATION", "Ignore Sleep Message"), "ON");
  for (int n = 0; n < kErrorTypeCount; ++n) {
    const std::string suffix = " " + std::to_string(n);
    EXPECT_EQ(file_value("NOTIFICATION", "Email Send" + suffix), "ON");
    EXPECT_EQ(file_value("NOTIFICATION", "Email Delay" + suffix), "0");
    EXPECT_EQ(file_value("NOTIFICATION", "Email Send Once" + suffix), "ON");
  }
}

// Stored values that differ from the defaults must come back unchanged through open and OK.
// Unticking row 4 must change only its own Email Send key.
TEST_F(NotificationTest, UntickingOneRowWritesOffForItAlone) {
  set_file_value("NOTIFICATION", "Email Delay 2", "12");
  set_file_value("NOTIFICATION", "Email Send Once 2", "OFF");
  set_file_value("NOTIFICATION", "Resolved Email", "OFF");
  dialog_.open();
  EXPECT_FALSE(view_.resolved);
  EXPECT_EQ(view_.rows[2].delay, "12 Hour/s");
  EXPECT_EQ(view_.rows[2].send_once, "");
  view_.rows[4].send = false;
  dialog_.on_ok();
  EXPECT_EQ(file_value("NOTIFICATION", "Email Send 4"), "OFF");
  EXPECT_EQ(file_value("NOTIFICATION", "Email Send 3"), "ON");
  EXPECT_EQ(file_value("NOTIFICATION", "Email Delay 2"), "12");
  EXPECT_EQ(file_value("NOTIFICATION", "Email Send Once 2"), "OFF");
  EXPECT_EQ(file_value("NOTIFICATION", "Resolved Email"), "OFF");
}

// Set Default asks first. A refusal leaves row 1 on its stored 5 hours; a yes puts the rows back
// to 0 hours but leaves both switches alone. Cancel afterwards leaves the file byte for byte as
// before.
TEST_F(NotificationTest, SetDefaultThenCancelChangesNothing) {
  set_file_value("NOTIFICATION", "Email Delay 1", "5");
  set_file_value("NOTIFICATION", "Ignore Sleep Message", "OFF");
  const std::string before = file_bytes(mailer_path_);
  dialog_.open();
  view_.confirm_answer = false;
  dialog_.on_set_default();
  EXPECT_EQ(view_.rows[1].delay, "5 Hour/s");
  view_.confirm_answer = true;
  dialog_.on_set_default();
  EXPECT_EQ(view_.rows[1].delay, "0 Hour/s");
  EXPECT_FALSE(view_.sleep) << "the switches keep their state";
  dialog_.on_cancel();
  EXPECT_EQ(file_bytes(mailer_path_), before);
}

// With no row selected, Setting does nothing even when called, as from a double click. With row 7
// selected, it runs the sub-dialog on that row and shows the result in that row only.
TEST_F(NotificationTest, SettingEditsTheSelectedRowOnly) {
  dialog_.open();
  view_.selected = -1;
  dialog_.on_selection_changed();
  EXPECT_FALSE(view_.setting_enabled);
  dialog_.on_setting();  // a double click below the rows
  EXPECT_EQ(view_.sub_dialogs_run, 0);

  view_.selected = 7;
  dialog_.on_selection_changed();
  EXPECT_TRUE(view_.setting_enabled);
  view_.rows[7].send = false;
  view_.sub_dialog = [](CNtfAdminSubDlg& sub) -> std::optional<ErrorTypeSetting> {
    EXPECT_EQ(sub.heading(), "Consumable Warnings (requires Service Engineer)");
    EXPECT_EQ(sub.delay_text(), "0");
    // accept returns nothing when it takes the text and a message when it refuses. Here "24" with
    // send-once off is taken, so setting() then carries the new delay and flag.
    EXPECT_FALSE(sub.accept("24", false).has_value());
    return sub.setting();
  };
  dialog_.on_setting();
  EXPECT_EQ(view_.rows[7].delay, "24 Hour/s");
  EXPECT_EQ(view_.rows[7].send_once, "");
  // The sub-dialog changes only the delay and send-once, so the unticked box stays unticked and OK
  // writes it as OFF.
  EXPECT_FALSE(view_.rows[7].send) << "the check box is not touched";
  dialog_.on_ok();
  EXPECT_EQ(file_value("NOTIFICATION", "Email Delay 7"), "24");
  EXPECT_EQ(file_value("NOTIFICATION", "Email Send Once 7"), "OFF");
  EXPECT_EQ(file_value("NOTIFICATION", "Email Send 7"), "OFF");
}

struct DigitCase {
  const char* text;
  bool selection;
  char digit;
  bool accepted;
};

// accepts_digit decides on each keypress. A non-digit is refused, and a fifth digit after "9999"
// is taken. A further digit after a five-digit text is refused, unless a selection would be
// replaced, which lets it in.
TEST(NotificationSubDialog, DelayFieldTakesAtMostFiveDigitsWorth) {
  const DigitCase cases[] = {
      {"9999", false, '9', true}, {"99999", false, '0', false}, {"10000", false, '0', false},
      {"99999", true, '1', true}, {"", false, '0', true},       {"12", false, 'x', false},
  };
  for (const DigitCase& c : cases) {
    EXPECT_EQ(CNtfAdminSubDlg::accepts_digit(c.text, c.selection, c.digit), c.accepted) << c.text << c.digit;
  }
}

TEST(NotificationSubDialog, OkRefusesWhatIsNotADelay) {
  // The sub-dialog starts from a setting with delay 5. A refused accept leaves the delay at 5, and
  // an accepted one replaces both the delay and send-once.
  CNtfAdminSubDlg sub({3, 5, true});
  EXPECT_EQ(sub.accept("", true), "Enter a positive integer.");
  EXPECT_EQ(sub.accept("100000", true), "Enter an integer between 0 and 99999.");
  EXPECT_EQ(sub.setting().delay, 5);
  EXPECT_FALSE(sub.accept("99999", false).has_value());
  EXPECT_EQ(sub.setting().delay, 99999);
  EXPECT_FALSE(sub.setting().send_once);
  // error_type_name gives an empty name for 15 and for -1.
  EXPECT_EQ(std::string(error_type_name(15)), "");
  EXPECT_EQ(std::string(error_type_name(-1)), "");
}

}  // namespace
}  // namespace zencfg
