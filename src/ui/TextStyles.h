// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The few text styles of the view, derived from the widget's own font and palette so they follow
// the desktop's settings.
namespace TextStyles {

// Bold, for titles.
QFont headline(const QFont &base);
// Smaller, for secondary lines such as dates and counts.
QFont caption(const QFont &base);
// The colour of secondary text drawn over the given text colour.
QColor secondary(const QColor &text);
// Gives a label-like widget the secondary foreground.
void makeSecondary(QWidget *widget);

} // namespace TextStyles
