// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TextStyles.h"

#include <QWidget>

namespace TextStyles {

QFont headline(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QFont caption(const QFont &base)
{
    QFont font = base;
    // A font is sized in points or in pixels, and the unset one reads -1. 10 pt becomes 8.5 pt; 13
    // px becomes 11 px in whole numbers, and 9 px is held at 8.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(8, font.pixelSize() * 85 / 100));
    return font;
}

QColor secondary(const QColor &text)
{
    QColor color = text;
    // Replaces the alpha rather than scaling it, so applying this twice changes nothing more.
    color.setAlphaF(0.55);
    return color;
}

void makeSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText,
                         secondary(palette.color(group, QPalette::WindowText)));
    widget->setPalette(palette);
}

} // namespace TextStyles
