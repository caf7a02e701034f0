// The notification settings windows.
#include "notification_windows.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "qt_text.h"
#include "settings_texts.h"

namespace zencfg::qt {
namespace {

// The delay field takes digits only, and no digit that would make the number exceed 99999.
class DelayEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  // A single printable character is let through only if accepts_digit allows it for the current
  // text and selection. Control keys and input of more than one character pass straight to
  // QLineEdit.
  void keyPressEvent(QKeyEvent* event) override {
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint()) {
      const char c = typed[0].toLatin1();
      if (!CNtfAdminSubDlg::accepts_digit(s(text()), hasSelectedText(), c)) return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

// Column widths of the list, at 100 % scale.
constexpr int kTypeColumnWidth = 300;
constexpr int kDelayColumnWidth = 120;
constexpr int kSendOnceColumnWidth = 100;

}  // namespace

NotificationSubWindow::NotificationSubWindow(CNtfAdminSubDlg& sub, Prompter& prompter, QWidget* parent)
    : QDialog(parent), sub_(sub), prompter_(prompter) {
  setWindowTitle(q(texts::kNotificationSubTitle));
  auto* root = new QVBoxLayout(this);
  auto* heading = new QLabel(q(sub_.heading()), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  root->addWidget(new QLabel(tr("Error Type"), this));
  root->addWidget(heading);
  auto* delay_row = new QHBoxLayout;
  delay_ = new DelayEdit(q(sub_.delay_text()), this);
  delay_->setMaxLength(kDelayFieldLimit);
  // The field is as wide as seven zeros plus a 16-pixel margin.
  delay_->setMaximumWidth(delay_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
  auto* delay_label = new QLabel(tr("&Delay Interval"), this);
  delay_label->setBuddy(delay_);
  delay_row->addWidget(delay_label);
  delay_row->addWidget(delay_);
  delay_row->addWidget(new QLabel(tr("Hour/s"), this));
  delay_row->addStretch();
  root->addLayout(delay_row);
  send_once_ = new QCheckBox(tr("&Send Once"), this);
  send_once_->setChecked(sub_.send_once());
  root->addWidget(send_once_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  root->addWidget(buttons);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  // When accept returns a message, the message is shown, the delay is selected for retyping and
  // the dialog stays open. Otherwise the dialog closes as accepted, and only then does
  // run_sub_dialog read sub.setting().
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (auto message = sub_.accept(s(delay_->text()), send_once_->isChecked())) {
      prompter_.inform(this, q(*message), PromptIcon::Warning);
      delay_->setFocus();
      delay_->selectAll();
      return;
    }
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Focus starts in the delay field.
  delay_->setFocus();
}

// Every user action goes to behaviour_. The rows are filled by behaviour_.open(), which runs
// before the size is measured.
NotificationWindow::NotificationWindow(DialogEnvironment& environment, QWidget* parent)
    : QDialog(parent), env_(environment), behaviour_(env_.mailer, *this) {
  setWindowTitle(q(texts::kNotificationTitle));
  auto* root = new QVBoxLayout(this);
  resolved_ = new QCheckBox(tr("Send an e-mail message once the problem has been &resolved"), this);
  ignore_sleep_ = new QCheckBox(tr("&Ignore the device SLEEP messages"), this);
  root->addWidget(resolved_);
  root->addWidget(ignore_sleep_);

  rows_ = new QTreeWidget(this);
  rows_->setRootIsDecorated(false);
  rows_->setUniformRowHeights(true);
  rows_->setAllColumnsShowFocus(true);
  rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rows_->setHeaderLabels({tr("Type of Error Settings"), tr("Delay Interval"), tr("Send Once")});
  rows_->header()->setStretchLastSection(false);
  // This first sets the default width; the line below may widen it.
  rows_->setColumnWidth(0, kTypeColumnWidth);
  rows_->setColumnWidth(1, kDelayColumnWidth);
  rows_->setColumnWidth(2, kSendOnceColumnWidth);
  // Wide enough for the longest type name; the list shows every row without scrolling.
  const int name_width = rows_->fontMetrics().horizontalAdvance(q(error_type_name(7))) + 48;
  rows_->setColumnWidth(0, std::max(kTypeColumnWidth, name_width));
  // The style sheet draws grid lines between cells.
  rows_->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }"));
  root->addWidget(rows_, 1);

  auto* row_buttons = new QHBoxLayout;
  setting_ = new QPushButton(tr("&Setting..."), this);
  auto* set_default = new QPushButton(tr("Set &Default"), this);
  row_buttons->addWidget(setting_);
  row_buttons->addWidget(set_default);
  row_buttons->addStretch();
  root->addLayout(row_buttons);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  root->addWidget(buttons);
  resolved_->setObjectName(QStringLiteral("resolved"));
  ignore_sleep_->setObjectName(QStringLiteral("ignoreSleep"));
  setting_->setObjectName(QStringLiteral("setting"));
  set_default->setObjectName(QStringLiteral("setDefault"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));

  connect(rows_, &QTreeWidget::itemSelectionChanged, this, [this] { behaviour_.on_selection_changed(); });
  // A double-click does the same as the Setting button.
  connect(rows_, &QTreeWidget::itemDoubleClicked, this, [this] { behaviour_.on_setting(); });
  connect(setting_, &QPushButton::clicked, this, [this] { behaviour_.on_setting(); });
  connect(set_default, &QPushButton::clicked, this, [this] { behaviour_.on_set_default(); });
  // OK and Cancel do not close the window themselves; the behaviour decides and calls close().
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { behaviour_.on_ok(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { behaviour_.on_cancel(); });

  behaviour_.open();
  const int total = rows_->columnWidth(0) + kDelayColumnWidth + kSendOnceColumnWidth + 8;
  // When there is no row to measure, the row height falls back to the font height plus 6.
  const int row_height = rows_->sizeHintForRow(0) > 0 ? rows_->sizeHintForRow(0) : fontMetrics().height() + 6;
  // The minimum height fits the header plus kErrorTypeCount rows, with an 8-pixel margin.
  rows_->setMinimumSize(total, rows_->header()->sizeHint().height() + row_height * kErrorTypeCount + 8);
}

void NotificationWindow::show_switches(bool resolved_email, bool ignore_sleep) {
  resolved_->setChecked(resolved_email);
  ignore_sleep_->setChecked(ignore_sleep);
}

// The list is cleared and rebuilt in array order, so a row's index is its position in the array.
// The send flag is the check state of the first column.
void NotificationWindow::show_rows(const std::array<NotificationRow, kErrorTypeCount>& rows) {
  rows_->clear();
  for (const NotificationRow& row : rows) {
    auto* item = new QTreeWidgetItem(rows_, {q(row.name), q(row.delay), q(row.send_once)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.send ? Qt::Checked : Qt::Unchecked);
  }
}

// Only the delay and send-once texts change. An index with no row is ignored, because topLevelItem
// returns null.
void NotificationWindow::update_row(int row, const NotificationRow& texts) {
  if (QTreeWidgetItem* item = rows_->topLevelItem(row)) {
    item->setText(1, q(texts.delay));
    item->setText(2, q(texts.send_once));
  }
}

void NotificationWindow::enable_setting(bool enabled) { setting_->setEnabled(enabled); }
bool NotificationWindow::resolved_email() const { return resolved_->isChecked(); }
bool NotificationWindow::ignore_sleep() const { return ignore_sleep_->isChecked(); }

// An index with no row reads as unchecked.
bool NotificationWindow::row_checked(int row) const {
  const QTreeWidgetItem* item = rows_->topLevelItem(row);
  return item != nullptr && item->checkState(0) == Qt::Checked;
}

// The result is -1 when nothing is selected; otherwise it is the index of the first selected item.
int NotificationWindow::selected_row() const {
  const QList<QTreeWidgetItem*> selected = rows_->selectedItems();
  return selected.isEmpty() ? -1 : rows_->indexOfTopLevelItem(selected.first());
}

bool NotificationWindow::confirm(const std::string& text) { return env_.prompter.ok_cancel(this, q(text), PromptIcon::Question); }

std::optional<ErrorTypeSetting> NotificationWindow::run_sub_dialog(CNtfAdminSubDlg& sub) {
  NotificationSubWindow window(sub, env_.prompter, this);
  // The sub dialog is modal and a child of this window; Cancel gives nullopt.
  if (window.exec() != QDialog::Accepted) return std::nullopt;
  return sub.setting();
}

// The base QDialog slots are called directly, so closing goes straight to exec's result.
void NotificationWindow::close(bool accepted) {
  if (accepted) {
    QDialog::accept();
  } else {
    QDialog::reject();
  }
}

}  // namespace zencfg::qt
