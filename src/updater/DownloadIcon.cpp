// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/DownloadIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace DownloadIcon {

namespace {

QPixmap draw(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so the corners outside the circle must be cleared
    // first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue());
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));

    const qreal s = size;
    // The stroke grows with the icon: 1.6 pixels wide at 16, 6.4 at 64.
    QPen pen(Qt::white, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Without this the blue brush would still be set when the open path of the head is drawn.
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(s * 0.5, s * 0.26), QPointF(s * 0.5, s * 0.72));
    QPainterPath head;
    head.moveTo(s * 0.32, s * 0.54);
    head.lineTo(s * 0.5, s * 0.72);
    head.lineTo(s * 0.68, s * 0.54);
    painter.drawPath(head);
    return pixmap;
}

} // namespace

QIcon icon()
{
    QIcon result;
    // Each size is drawn afresh from the same proportions, so these sizes need no scaled bitmap.
    for (int size : {16, 22, 24, 32, 48, 64})
        result.addPixmap(draw(size));
    return result;
}

} // namespace DownloadIcon
