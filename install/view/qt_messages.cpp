// Message boxes for the installer and uninstaller (see qt_messages.h).
#include "qt_messages.h"

#include <QMessageBox>
#include <QString>

namespace install {
namespace {

// Error maps to Qt's Critical icon; None, and any value outside the enum, end at NoIcon.
QMessageBox::Icon qt_icon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// Runs a modal box with a single Ok button and returns once it is dismissed.
void QtMessages::show(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(qt_icon(icon), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

// Only the Yes button answers true; No, or closing the box any other way, returns false.
bool QtMessages::ask(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(qt_icon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace install
