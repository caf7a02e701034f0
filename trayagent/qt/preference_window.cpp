// The preference dialog and the about box (see preference_window.h).
#include "preference_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "tray_icon.h"

namespace ravlin::tray {
namespace {

// Converts a std::string to a QString, reading its bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Every widget is parented to the dialog, so Qt deletes them with it. The fields are filled last,
// from the registry through behaviour_.Open().
PreferenceWindow::PreferenceWindow(PreferenceDialog& behaviour, QWidget* parent)
    : QDialog(parent),
      behaviour_(behaviour),
      server_(new QLineEdit(this)),
      port_(new QLineEdit(this)),
      location_(new QLineEdit(this)),
      contact_(new QLineEdit(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      default_(new QPushButton(QStringLiteral("Default"), this)) {
  setWindowTitle(QStringLiteral("Ravlin"));
  // The validator accepts any run of digits, including none, but sets no length or range. Typing
  // "80a0-" leaves "800", while "70000" is allowed here and refused later by PreferenceDialog::Ok.
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port_));
  // 255 matches kMaxValueChars, the limit Ok also cuts these values to. The port field has no
  // length limit.
  for (QLineEdit* text : {server_, location_, contact_}) text->setMaxLength(255);
  auto* form = new QFormLayout();
  form->addRow(QStringLiteral("Zentari Server :"), server_);
  form->addRow(QStringLiteral("Port Number :"), port_);
  form->addRow(QStringLiteral("Location :"), location_);
  form->addRow(QStringLiteral("Contact :"), contact_);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(default_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // Makes Enter press OK.
  ok_->setDefault(true);

  connect(ok_, &QPushButton::clicked, this, [this] {
    if (behaviour_.Ok(Fields())) accept();  // a refusal leaves the dialog open; the log says why
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Default only rewrites the fields. Nothing reaches the registry unless OK is pressed later and
  // accepted.
  connect(default_, &QPushButton::clicked, this, [this] { Show(PreferenceDialog::Defaults()); });
  // Open leaves the port field empty when no "Port Number" can be read.
  Show(behaviour_.Open());
}

// Each field is read as UTF-8, in the order PreferenceFields declares its members: server, port,
// location, contact.
PreferenceFields PreferenceWindow::Fields() const {
  return {server_->text().toStdString(), port_->text().toStdString(), location_->text().toStdString(),
          contact_->text().toStdString()};
}

void PreferenceWindow::Show(const PreferenceFields& fields) {
  server_->setText(Q(fields.server));
  port_->setText(Q(fields.port));
  location_->setText(Q(fields.location));
  contact_->setText(Q(fields.contact));
}

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Ravlin"));
  auto* icon = new QLabel(this);
  // Takes the 32-pixel image from the drawn icon, which is one of the two sizes it holds.
  icon->setPixmap(TrayIconImage().pixmap(32, 32));
  auto* text = new QLabel(QStringLiteral("Zentari Ravlin\nVer 2.00\n\nCopyright (C) Velmora. All rights reserved."), this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout();
  row->addWidget(icon);
  row->addWidget(text);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace ravlin::tray
