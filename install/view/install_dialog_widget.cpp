// The install dialog's view (see install_dialog_widget.h).
#include "install_dialog_widget.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "install_names.h"
#include "install_folders.h"

namespace install {

// Every child is created with this dialog as its parent, so Qt deletes them together with it and
// the raw pointers need no other owner.
InstallDialogWidget::InstallDialogWidget(QWidget* parent)
    : QDialog(parent),
      path_label_(new QLabel(QStringLiteral("Install Path"), this)),
      folder_(new QLineEdit(this)),
      browse_(new QPushButton(QStringLiteral("Browse..."), this)),
      message_(new QLabel(this)),
      install_(new QPushButton(QStringLiteral("Install"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      finish_(new QPushButton(QStringLiteral("Finish"), this)) {
  setWindowTitle(QString::fromUtf8(kDefaultTitle));
  // The field refuses input beyond kMaxFolderChars, so a typed path can never exceed that limit.
  folder_->setMaxLength(static_cast<int>(kMaxFolderChars));
  folder_->setMinimumWidth(360);
  message_->setWordWrap(true);
  auto* layout = new QGridLayout(this);
  layout->addWidget(message_, 0, 0, 1, 3);
  layout->addWidget(path_label_, 1, 0);
  layout->addWidget(folder_, 1, 1);
  layout->addWidget(browse_, 1, 2);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(install_);
  buttons->addWidget(cancel_);
  buttons->addWidget(finish_);
  layout->addLayout(buttons, 2, 0, 1, 3);
  // Finish stays hidden until show_finished; Install is the default button, so pressing Enter in
  // the folder field starts an installation.
  finish_->hide();
  install_->setDefault(true);
}

void InstallDialogWidget::attach(InstallDialog& behaviour) {
  // The lambdas hold behaviour by reference, and the connections end only when this widget is
  // destroyed, so behaviour must live at least as long as the widget.
  connect(browse_, &QPushButton::clicked, this, [&behaviour] { behaviour.browse(); });
  connect(install_, &QPushButton::clicked, this, [&behaviour] { behaviour.install(); });
  connect(cancel_, &QPushButton::clicked, this, [&behaviour] { behaviour.cancel(); });
  connect(finish_, &QPushButton::clicked, this, [&behaviour] { behaviour.finish(); });
  // open runs only after the buttons are connected, so whatever it sets through the view (title,
  // message, folder) is in place before the dialog is shown.
  behaviour.open();
}

void InstallDialogWidget::set_title(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }
void InstallDialogWidget::set_message(const std::string& text) { message_->setText(QString::fromStdString(text)); }
void InstallDialogWidget::set_folder(const std::string& folder) { folder_->setText(QString::fromStdString(folder)); }
std::string InstallDialogWidget::folder() const { return folder_->text().toStdString(); }

std::optional<std::string> InstallDialogWidget::choose_folder(const std::string& title, const std::string& start) {
  const QString chosen = QFileDialog::getExistingDirectory(this, QString::fromStdString(title),
                                                           QString::fromStdString(start), QFileDialog::ShowDirsOnly);
  // A cancelled directory dialog returns an empty string, which becomes nullopt so that the caller
  // can tell it apart from a chosen folder.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

void InstallDialogWidget::show_finished() {
  // The message line is not in this list and stays visible, so the final message is shown beside
  // Finish alone.
  for (QWidget* control : {static_cast<QWidget*>(path_label_), static_cast<QWidget*>(folder_),
                           static_cast<QWidget*>(browse_), static_cast<QWidget*>(install_),
                           static_cast<QWidget*>(cancel_)}) {
    control->hide();
  }
  finish_->show();
  finish_->setDefault(true);
}

// done hides the dialog and ends a running exec with the Accepted result.
void InstallDialogWidget::close() { done(QDialog::Accepted); }

}  // namespace install
