// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PopupPlacement.h"

#include <algorithm>

namespace PopupPlacement {

QRect trayAnchor(QRect iconGeometry, std::optional<QPoint> lastClick)
{
    if (!iconGeometry.isEmpty())
        return iconGeometry;
    // One pixel rather than an empty rectangle, because the functions below take an empty anchor
    // as "use the cursor".
    if (lastClick)
        return QRect(*lastClick, QSize(1, 1));
    return {};
}

QRect availableArea(const QList<Screen> &screens, QRect anchor, QPoint cursor)
{
    if (screens.isEmpty())
        return {};
    const QPoint point = anchor.isEmpty() ? cursor : anchor.center();
    for (const Screen &screen : screens)
        if (screen.geometry.contains(point))
            return screen.available;
    // An icon on a panel's edge may lie just outside every screen: take the one it touches most.
    if (!anchor.isEmpty()) {
        const Screen *best = nullptr;
        int bestArea = 0;
        for (const Screen &screen : screens) {
            const QRect common = screen.geometry.intersected(anchor);
            // Without an overlap the area is 0 and the screen is not taken, so best stays null
            // when the anchor touches none. On a tie the earlier screen wins.
            if (common.width() * common.height() > bestArea) {
                best = &screen;
                bestArea = common.width() * common.height();
            }
        }
        if (best)
            return best->available;
    }
    return screens.constFirst().available;
}

QPoint topLeft(QSize size, QRect anchor, QPoint cursor, QRect available)
{
    const QRect target = anchor.isEmpty() ? QRect(cursor, QSize(1, 1)) : anchor;
    int x = target.center().x() - size.width() / 2;
    // QRect::bottom() is the last row inside the rectangle, so + 1 is the first row below it.
    int y = target.bottom() + 1;
    // Flips above the target only when the popup fits there. With rows 0 to 1079 available, an
    // icon at 1056 to 1079 and a height of 600, y goes from 1080 to 456.
    if (y + size.height() > available.bottom() + 1 &&
        target.top() - size.height() >= available.top())
        y = target.top() - size.height();
    // Clamp, left/top edges winning when the popup is larger than the screen.
    x = std::max(std::min(x, available.right() + 1 - size.width()), available.left());
    // When the popup fits neither below nor above, this pushes it back into the area, where it may
    // cover the target.
    y = std::max(std::min(y, available.bottom() + 1 - size.height()), available.top());
    return {x, y};
}

} // namespace PopupPlacement
