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
// unknown (empty).
QRect trayAnchor(QRect iconGeometry, std::optional<QPoint> lastClick);

// The screen the popup opens on: the one holding the anchor (the tray icon) when it is known.
// Else the tray is on some panel: the cursor's screen when a panel lies on it, else the first
// screen with a panel, else the cursor's, else the first. None when there is no screen.
std::optional<Screen> screenFor(const QList<Screen> &screens, QRect anchor, QPoint cursor);

// The side of a screen that a panel takes: the one where the free area leaves the widest strip.
enum class Edge { None, Top, Bottom, Left, Right };
Edge panelEdge(const Screen &screen);

// Where a popup of `size` goes. Under `anchor` (the tray icon) when it is known, centred, or above
// it when there is no room below (a panel at the bottom). Before the tray's place is known: against
// the panel, at the end where trays sit (the right end left to right, the left end right to left;
// the bottom of a side panel), so that it opens near the icon and not over the person's work;
// with no panel, at the top corner of that end. Always kept inside the screen's free area.
QPoint topLeft(QSize size, QRect anchor, const Screen &screen, Qt::LayoutDirection direction);

} // namespace PopupPlacement
