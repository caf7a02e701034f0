#pragma once
// The program's icon, drawn rather than loaded, so the tray agent needs no file beside it.
#include <QIcon>

namespace ravlin::tray {

QIcon TrayIconImage();

}  // namespace ravlin::tray
