#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace PopupPlacement {

// One screen: its whole area and the part that panels leave free.
struct Screen {
    QRect geometry;
    QRect available;
};

// The free area the popup must stay in: that of the screen holding the anchor (the tray icon)
// when it is known, else that of the screen holding the cursor, else that of the first screen.
// Empty when there is no screen.
QRect availableArea(const QList<Screen> &screens, QRect anchor, QPoint cursor);

// Where a popup of `size` goes: centred under `anchor` (the tray icon) when it is known and
// there is room below, above it when there is not (a panel at the bottom), and centred under the
// cursor when the anchor is empty. Always kept inside `available` (the screen's free area).
QPoint topLeft(QSize size, QRect anchor, QPoint cursor, QRect available);

} // namespace PopupPlacement
