// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Separator.h"

namespace Separator {

QFrame *make(QFrame::Shape shape, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    // A hairline, not the frame's default 3-pixel box.
    if (shape == QFrame::VLine)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

} // namespace Separator
