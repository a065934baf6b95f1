#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace PopupPlacement {

// Where a popup of `size` goes: centred under `anchor` (the tray icon) when it is known and
// there is room below, above it when there is not (a panel at the bottom), and centred under the
// cursor when the anchor is empty. Always kept inside `available` (the screen's free area).
QPoint topLeft(QSize size, QRect anchor, QPoint cursor, QRect available);

} // namespace PopupPlacement
