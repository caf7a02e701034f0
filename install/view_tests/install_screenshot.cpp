// Renders the install dialog, as it opens and once an installation is complete, to PNG files
// for a person to look at: install_screenshot OUTPUT_FOLDER (run on the offscreen platform).
#include <QApplication>
#include <QDir>

#include "install_dialog_widget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  install::InstallDialogWidget widget;
  widget.set_message(install::kAskForFolder);
  widget.set_folder("/var/lib/zentari/programs/Velmora/Zentari");
  widget.show();
  widget.adjustSize();
  bool ok = widget.grab().save(out + "/install-dialog.png");
  widget.set_message(install::kInstallComplete);
  widget.show_finished();
  widget.adjustSize();
  ok = widget.grab().save(out + "/install-complete.png") && ok;
  return ok ? 0 : 1;
}
