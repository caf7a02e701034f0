#pragma once
// The install dialog: an "Install Path" field with "Browse...", a message line, "Install" and
// "Cancel", and a "Finish" button shown once the installation is complete. It only shows fields
// and forwards input; the behaviour is install::InstallDialog.
#include <QDialog>

#include "install_flows.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace install {

class InstallDialogWidget : public QDialog, public InstallDialogView {
  Q_OBJECT

 public:
  explicit InstallDialogWidget(QWidget* parent = nullptr);
  void attach(InstallDialog& behaviour);

  void set_title(const std::string& title) override;
  void set_message(const std::string& text) override;
  void set_folder(const std::string& folder) override;
  std::string folder() const override;
  std::optional<std::string> choose_folder(const std::string& title, const std::string& start) override;
  void show_finished() override;
  void close() override;

  QLineEdit* folder_field() const { return folder_; }
  QLabel* message_line() const { return message_; }
  QPushButton* install_button() const { return install_; }
  QPushButton* browse_button() const { return browse_; }
  QPushButton* cancel_button() const { return cancel_; }
  QPushButton* finish_button() const { return finish_; }

 private:
  QLabel* path_label_;
  QLineEdit* folder_;
  QPushButton* browse_;
  QLabel* message_;
  QPushButton* install_;
  QPushButton* cancel_;
  QPushButton* finish_;
};

}  // namespace install
