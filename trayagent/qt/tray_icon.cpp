// The program's icon (see tray_icon.h): a printer's outline on the product's blue.
#include "tray_icon.h"

#include <QPainter>
#include <QPixmap>

namespace ravlin::tray {

QIcon TrayIconImage() {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, size * 0.3, size, size * 0.45), size * 0.1, size * 0.1);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(size * 0.25, size * 0.1, size * 0.5, size * 0.3));
    painter.drawRect(QRectF(size * 0.25, size * 0.65, size * 0.5, size * 0.3));
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace ravlin::tray
