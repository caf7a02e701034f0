#pragma once
// The behaviour of the notification error settings CNotificationSettingDlg ("Notification Error
// Settings") and of its per-type sub-dialog CNtfAdminSubDlg ("Notification Settings"). Everything
// lives in section NOTIFICATION of the mailer settings file and is written only on OK.
#include <array>
#include <optional>
#include <string>

#include "common/mailer_ini.h"

namespace zencfg {

inline constexpr int kErrorTypeCount = 15;
inline constexpr int kMaxDelayHours = 99999;
inline constexpr int kDelayFieldLimit = 5;

// The error type's name; the empty text for a number outside 0..14.
const char* error_type_name(int number);

struct NotificationRow {
  std::string name;
  std::string delay;      // "%d Hour/s"
  std::string send_once;  // "Send Once" or empty
  bool send = true;       // the row's check box
};

// The exchange record of the sub-dialog.
struct ErrorTypeSetting {
  int type = 0;
  int delay = 0;
  bool send_once = true;
};

class CNtfAdminSubDlg {
 public:
  explicit CNtfAdminSubDlg(ErrorTypeSetting setting) : setting_(setting) {}

  std::string heading() const { return error_type_name(setting_.type); }
  std::string delay_text() const { return std::to_string(setting_.delay); }
  bool send_once() const { return setting_.send_once; }

  // Whether a typed digit is taken: refused when nothing is selected in the field and the
  // number would exceed 99999.
  static bool accepts_digit(const std::string& field_text, bool has_selection, char digit);
  // OK: the message to show when the field is refused (the dialog stays open), nullopt when the
  // record is updated and the dialog closes.
  std::optional<std::string> accept(const std::string& delay_text, bool send_once);
  const ErrorTypeSetting& setting() const { return setting_; }

 private:
  ErrorTypeSetting setting_;
};

class NotificationView {
 public:
  virtual ~NotificationView() = default;
  virtual void show_switches(bool resolved_email, bool ignore_sleep) = 0;
  virtual void show_rows(const std::array<NotificationRow, kErrorTypeCount>& rows) = 0;
  // Rewrites one row's delay and send-once texts, leaving its check box alone.
  virtual void update_row(int row, const NotificationRow& texts) = 0;
  virtual void enable_setting(bool enabled) = 0;
  // The switches and the rows' check boxes as the user left them.
  virtual bool resolved_email() const = 0;
  virtual bool ignore_sleep() const = 0;
  virtual bool row_checked(int row) const = 0;
  virtual int selected_row() const = 0;  // -1 for none
  virtual bool confirm(const std::string& text) = 0;
  virtual std::optional<ErrorTypeSetting> run_sub_dialog(CNtfAdminSubDlg& sub) = 0;
  virtual void close(bool accepted) = 0;
};

class CNotificationSettingDlg {
 public:
  CNotificationSettingDlg(const zentari::CMailerIni& mailer, NotificationView& view) : mailer_(mailer), view_(view) {}

  void open();
  void on_selection_changed();
  void on_setting();  // the "Setting" button and a double click on a row
  void on_set_default();
  void on_ok();
  void on_cancel() { view_.close(false); }

  NotificationRow row(int n) const;

 private:
  const zentari::CMailerIni& mailer_;
  NotificationView& view_;
  std::array<int, kErrorTypeCount> send_{};
  std::array<int, kErrorTypeCount> delay_{};
  std::array<int, kErrorTypeCount> send_once_{};
};

}  // namespace zencfg
