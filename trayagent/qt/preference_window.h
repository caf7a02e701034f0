#pragma once
// The preference dialog (title "Ravlin"): server, port (digits only), location and contact, with
// OK, Cancel and "Default". It shows fields and forwards input; ravlin::tray::PreferenceDialog
// decides.
#include <QDialog>

#include "preference_dialog.h"

class QLineEdit;
class QPushButton;

namespace ravlin::tray {

class PreferenceWindow : public QDialog {
  Q_OBJECT

 public:
  PreferenceWindow(PreferenceDialog& behaviour, QWidget* parent = nullptr);

  PreferenceFields Fields() const;
  void Show(const PreferenceFields& fields);

  QLineEdit* server_field() const { return server_; }
  QLineEdit* port_field() const { return port_; }
  QLineEdit* location_field() const { return location_; }
  QLineEdit* contact_field() const { return contact_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }
  QPushButton* default_button() const { return default_; }

 private:
  PreferenceDialog& behaviour_;
  QLineEdit* server_;
  QLineEdit* port_;
  QLineEdit* location_;
  QLineEdit* contact_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* default_;
};

// The about box (title "About Ravlin").
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace ravlin::tray
