// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace AppIcon {

QIcon icon()
{
    // Rendered here rather than through an image plugin, so the tray never shows an empty slot.
    static const QIcon cached = [] {
        QIcon result;
        QSvgRenderer renderer(QStringLiteral(":/quillon/quillon.svg"));
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            result.addPixmap(pixmap);
        }
        return result;
    }();
    return cached;
}

} // namespace AppIcon
