// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PopupPlacement.h"

#include <algorithm>

namespace PopupPlacement {

namespace {

// Works out by rectangle arithmetic alone which screen a popup opens on and where its top left
// corner goes. An empty anchor means the tray's place is unknown: screenFor and topLeft both
// branch on it and then fall back on panelEdge, which infers a panel from the gap between a
// screen's geometry and its available area. Nothing is remembered between calls, so the caller
// passes the same anchor to both.
const Screen *screenAt(const QList<Screen> &screens, QPoint point)
{
    for (const Screen &screen : screens)
        if (screen.geometry.contains(point))
            return &screen;
    return nullptr;
}

// An icon on a panel's edge may lie just outside every screen: the one it touches most.
const Screen *screenTouching(const QList<Screen> &screens, QRect anchor)
{
    const Screen *best = nullptr;
    int bestArea = 0;
    for (const Screen &screen : screens) {
        const QRect common = screen.geometry.intersected(anchor);
        if (common.width() * common.height() > bestArea) {
            best = &screen;
            bestArea = common.width() * common.height();
        }
    }
    return best;
}

// Where a popup of `size` touches the panel's edge of `free`, at the tray's end.
QPoint againstThePanel(QSize size, Edge edge, QRect free, Qt::LayoutDirection direction)
{
    const int leftEnd = free.left();
    // QRect::right() is left + width - 1, hence the + 1: a free area from x 0 to 1919 puts a popup
    // 620 wide at 1300, its last column on 1919.
    const int rightEnd = free.right() + 1 - size.width();
    const int topEnd = free.top();
    const int bottomEnd = free.bottom() + 1 - size.height();
    const int trayEnd = direction == Qt::RightToLeft ? leftEnd : rightEnd;
    switch (edge) {
    case Edge::Bottom:
        return {trayEnd, bottomEnd};
    case Edge::Left:
        return {leftEnd, bottomEnd};
    case Edge::Right:
        return {rightEnd, bottomEnd};
    case Edge::Top:
    case Edge::None:
        break;
    }
    return {trayEnd, topEnd};
}

} // namespace

QRect trayAnchor(QRect iconGeometry, std::optional<QPoint> lastClick)
{
    if (!iconGeometry.isEmpty())
        return iconGeometry;
    // One pixel makes the rectangle non-empty, so a click counts as a known anchor whose centre is
    // the click itself.
    if (lastClick)
        return QRect(*lastClick, QSize(1, 1));
    return {};
}

std::optional<Screen> screenFor(const QList<Screen> &screens, QRect anchor, QPoint cursor)
{
    if (screens.isEmpty())
        return std::nullopt;
    if (!anchor.isEmpty()) {
        if (const Screen *screen = screenAt(screens, anchor.center()))
            return *screen;
        if (const Screen *screen = screenTouching(screens, anchor))
            return *screen;
        return screens.constFirst();
    }
    const Screen *underCursor = screenAt(screens, cursor);
    if (underCursor && panelEdge(*underCursor) != Edge::None)
        return *underCursor;
    for (const Screen &screen : screens)
        if (panelEdge(screen) != Edge::None)
            return screen;
    return underCursor ? *underCursor : screens.constFirst();
}

Edge panelEdge(const Screen &screen)
{
    const QRect &whole = screen.geometry;
    const QRect &free = screen.available;
    const std::pair<int, Edge> strips[] = {
        {free.top() - whole.top(), Edge::Top},
        {whole.bottom() - free.bottom(), Edge::Bottom},
        {free.left() - whole.left(), Edge::Left},
        {whole.right() - free.right(), Edge::Right},
    };
    // The first of equal strips wins: a tray is most often on a top or bottom panel.
    const auto *widest =
        std::max_element(std::begin(strips), std::end(strips),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    // On a screen whose last row is 1079, with the free area ending at 1039, the bottom strip is
    // 40; if no strip is above 0, there is no panel.
    return widest->first > 0 ? widest->second : Edge::None;
}

QPoint topLeft(QSize size, QRect anchor, const Screen &screen, Qt::LayoutDirection direction)
{
    const QRect &available = screen.available;
    QPoint place;
    if (anchor.isEmpty()) {
        place = againstThePanel(size, panelEdge(screen), available, direction);
    } else {
        place = {anchor.center().x() - size.width() / 2, anchor.bottom() + 1};
        // The popup flips above only if its full height fits there; otherwise the clamp below
        // pushes it up, over the anchor if need be. With 1920 × 1040 free and a 620 × 440 popup, a
        // 24 × 24 icon at (1800, 1050) gives (1501, 1074), flips to y 610 and is clamped to (1300,
        // 600).
        if (place.y() + size.height() > available.bottom() + 1 &&
            anchor.top() - size.height() >= available.top())
            place.setY(anchor.top() - size.height());
    }
    // Clamp, left/top edges winning when the popup is larger than the screen.
    const int x =
        std::max(std::min(place.x(), available.right() + 1 - size.width()), available.left());
    const int y =
        std::max(std::min(place.y(), available.bottom() + 1 - size.height()), available.top());
    return {x, y};
}

} // namespace PopupPlacement
