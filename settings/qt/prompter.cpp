// Message boxes with the program's caption.
#include "prompter.h"

#include <QMessageBox>

#include "settings_texts.h"

namespace zencfg::qt {
namespace {

// The return after the switch covers a value outside the three enumerators.
QMessageBox::Icon icon_of(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Question: return QMessageBox::Question;
  }
  return QMessageBox::Information;
}

// Builds a modal box with the shared caption, runs it, and returns the StandardButton that closed
// it as an int.
int run(QWidget* parent, const QString& text, PromptIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton default_button) {
  QMessageBox box(icon_of(icon), QString::fromUtf8(texts::kMessageCaption), text, buttons, parent);
  box.setDefaultButton(default_button);
  return box.exec();
}

}  // namespace

void MessageBoxPrompter::inform(QWidget* parent, const QString& text, PromptIcon icon) {
  run(parent, text, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBoxPrompter::ok_cancel(QWidget* parent, const QString& text, PromptIcon icon) {
  // Only OK yields true; Cancel, Escape or closing the box all give false.
  return run(parent, text, icon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

bool MessageBoxPrompter::yes_no(QWidget* parent, const QString& text) {
  // No is the default button, so pressing Enter declines.
  return run(parent, text, PromptIcon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace zencfg::qt
