// The schedule list and the entry editor windows.
#include "schedule_windows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "qt_text.h"
#include "settings_texts.h"

namespace zencfg::qt {

// Builds the widgets first and applies editor_.shown() last. The combo boxes are set by index, so
// their item lists must exist and match the order the editor uses for hour_item, minute_item and
// weekday_item.
ScheduleEditorWindow::ScheduleEditorWindow(CSCheduleUI& editor, QWidget* parent) : QDialog(parent), editor_(editor) {
  setWindowTitle(q(texts::kScheduleEditorTitle));
  auto* root = new QVBoxLayout(this);

  auto* time_box = new QGroupBox(tr("Starting Time"), this);
  auto* time_row = new QHBoxLayout(time_box);
  hours_ = new QComboBox(time_box);
  // Item h shows h as two digits, for example 7 as "07", so the item index equals the hour.
  for (int h = 0; h < kHourItemCount; ++h) hours_->addItem(QString::asprintf("%02hu", static_cast<unsigned short>(h)));
  minutes_ = new QComboBox(time_box);
  for (const char* m : kMinuteItems) minutes_->addItem(QString::fromLatin1(m));
  auto* hour_label = new QLabel(tr("&Hour"), time_box);
  hour_label->setBuddy(hours_);
  auto* minute_label = new QLabel(tr("&Minute"), time_box);
  minute_label->setBuddy(minutes_);
  time_row->addWidget(hour_label);
  time_row->addWidget(hours_);
  time_row->addSpacing(12);
  time_row->addWidget(minute_label);
  time_row->addWidget(minutes_);
  time_row->addStretch();
  root->addWidget(time_box);

  auto* when_box = new QGroupBox(tr("Repeat"), this);
  auto* when = new QGridLayout(when_box);
  daily_ = new QRadioButton(tr("Every &Day"), when_box);
  weekly_ = new QRadioButton(tr("&Weekly"), when_box);
  monthly_ = new QRadioButton(tr("Mon&thly"), when_box);
  // The group is exclusive, so checking one radio clears the other two.
  auto* kinds = new QButtonGroup(when_box);
  kinds->addButton(daily_);
  kinds->addButton(weekly_);
  kinds->addButton(monthly_);
  weekdays_ = new QComboBox(when_box);
  for (const char* name : kWeekdayNames) weekdays_->addItem(QString::fromLatin1(name));
  day_ = new QSpinBox(when_box);
  // setValue clamps, so a shown day outside 1..31 appears as the nearest limit.
  day_->setRange(1, 31);
  when->addWidget(daily_, 0, 0);
  when->addWidget(weekly_, 1, 0);
  when->addWidget(weekdays_, 1, 1);
  when->addWidget(monthly_, 2, 0);
  auto* day_row = new QHBoxLayout;
  day_row->addWidget(new QLabel(tr("On the"), when_box));
  day_row->addWidget(day_);
  day_row->addWidget(new QLabel(tr("(Date)"), when_box));
  day_row->addStretch();
  when->addLayout(day_row, 2, 1);
  when->setColumnStretch(2, 1);
  root->addWidget(when_box);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  root->addWidget(buttons);
  // The object name lets tests find the OK button.
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  // OK goes through on_ok so the editor can judge the input. Cancel rejects directly and leaves
  // result_ empty.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { on_ok(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setTabOrder(hours_, minutes_);
  setTabOrder(minutes_, daily_);

  const ScheduleEditorState shown = editor_.shown();
  hours_->setCurrentIndex(shown.hour_item);
  minutes_->setCurrentIndex(shown.minute_item);
  weekdays_->setCurrentIndex(shown.weekday_item);
  day_->setValue(shown.day);
  (shown.kind == ScheduleKind::Monthly ? monthly_ : shown.kind == ScheduleKind::Weekly ? weekly_ : daily_)->setChecked(true);
}

// Gathers the widget state into a ScheduleEditorState and passes it to editor_.accept. A returned
// entry ends the dialog with Accepted. An empty result ends it with Rejected, so result_ and the
// exit code always agree.
void ScheduleEditorWindow::on_ok() {
  ScheduleEditorState state;
  state.hour_item = hours_->currentIndex();
  state.minute_item = minutes_->currentIndex();
  state.weekday_item = weekdays_->currentIndex();
  state.day = day_->value();
  state.kind = monthly_->isChecked() ? ScheduleKind::Monthly : weekly_->isChecked() ? ScheduleKind::Weekly : ScheduleKind::Daily;
  result_ = editor_.accept(state);
  if (result_) {
    accept();
  } else {
    reject();
  }
}

// Until the body runs, list_ and the buttons are null, so behaviour_ can only use the view methods
// once open() is called at the end.
ScheduleListWindow::ScheduleListWindow(DialogEnvironment& environment, QWidget* parent)
    : QDialog(parent), env_(environment), behaviour_(env_.rules_path, env_.starter, *this) {
  setWindowTitle(q(texts::kScheduleListTitle));
  auto* root = new QHBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Sized to a long schedule line, "Every Month (On the 31.) (23:45)", plus margin, so such lines
  // fit without scrolling.
  list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(QStringLiteral("Every Month (On the 31.) (23:45)")) + 40);
  root->addWidget(list_, 1);
  auto* side = new QVBoxLayout;
  add_ = new QPushButton(tr("&Add..."), this);
  edit_ = new QPushButton(tr("&Edit..."), this);
  delete_ = new QPushButton(tr("De&lete"), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
  side->addWidget(add_);
  side->addWidget(edit_);
  side->addWidget(delete_);
  side->addStretch();
  side->addWidget(buttons);
  root->addLayout(side);
  add_->setObjectName(QStringLiteral("add"));
  edit_->setObjectName(QStringLiteral("edit"));
  delete_->setObjectName(QStringLiteral("delete"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));

  // Every event is only forwarded. behaviour_ decides what happens and replies through the
  // ScheduleListView methods below.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { behaviour_.on_selection_changed(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    // A double-click edits only while Edit is enabled, so it follows the same rule behaviour_ sets
    // through enable_buttons.
    if (edit_->isEnabled()) behaviour_.on_edit();
  });
  connect(add_, &QPushButton::clicked, this, [this] { behaviour_.on_add(); });
  connect(edit_, &QPushButton::clicked, this, [this] { behaviour_.on_edit(); });
  connect(delete_, &QPushButton::clicked, this, [this] { behaviour_.on_delete(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { behaviour_.on_ok(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { behaviour_.on_cancel(); });
  // Runs after all widgets and connections exist, so any view call it makes finds them in place.
  behaviour_.open();
}

void ScheduleListWindow::show_lines(const std::vector<std::string>& lines) {
  list_->clear();
  for (const std::string& line : lines) list_->addItem(q(line));
}

void ScheduleListWindow::enable_buttons(bool add, bool edit, bool remove) {
  add_->setEnabled(add);
  edit_->setEnabled(edit);
  delete_->setEnabled(remove);
}

// Scans every row and returns the selected indices in ascending order. The result is empty when
// nothing is selected.
std::vector<int> ScheduleListWindow::selected_lines() const {
  std::vector<int> rows;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isSelected()) rows.push_back(i);
  }
  return rows;
}

// Gives -1 when the list has no current item.
int ScheduleListWindow::focus_line() const { return list_->currentRow(); }

// Every message from the list uses the warning icon.
void ScheduleListWindow::show_message(const std::string& text) { env_.prompter.inform(this, q(text), PromptIcon::Warning); }

bool ScheduleListWindow::ask_yes_no(const std::string& text) { return env_.prompter.yes_no(this, q(text)); }

// Runs the editor modally. The result is empty unless the editor's OK produced an entry, since
// only on_ok sets result_.
std::optional<ScheduleEntry> ScheduleListWindow::run_editor(CSCheduleUI& editor) {
  ScheduleEditorWindow window(editor, this);
  window.exec();
  return window.result();
}

// Uses QDialog's own accept and reject, because this class overrides reject to call
// behaviour_.on_cancel. Calling the override here would send the close back into the behaviour.
void ScheduleListWindow::close(bool accepted) {
  if (accepted) {
    QDialog::accept();
  } else {
    QDialog::reject();
  }
}

}  // namespace zencfg::qt
