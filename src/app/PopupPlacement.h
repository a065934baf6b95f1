// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace PopupPlacement {

// One screen: its whole area and the part that panels leave free.
struct Screen {
    QRect geometry;
    QRect available;
};

// The tray icon's place: its geometry where the tray reports it, else the point where it was last
// clicked (a StatusNotifierItem host reports no geometry, but its clicks land on the icon), else
// unknown (empty), which leaves the popup to the cursor.
QRect trayAnchor(QRect iconGeometry, std::optional<QPoint> lastClick);

// The free area the popup must stay in: that of the screen holding the anchor (the tray icon)
// when it is known, else that of the screen holding the cursor, else that of the first screen.
// Empty when there is no screen.
QRect availableArea(const QList<Screen> &screens, QRect anchor, QPoint cursor);

// Where a popup of `size` goes: centred under `anchor` (the tray icon) when it is known and
// there is room below, above it when there is not (a panel at the bottom), and centred under the
// cursor when the anchor is empty. Always kept inside `available` (the screen's free area).
QPoint topLeft(QSize size, QRect anchor, QPoint cursor, QRect available);

} // namespace PopupPlacement
