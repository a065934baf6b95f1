// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/AlertLabels.h"

#include <QLabel>
#include <QMessageBox>

namespace {

// About sixty characters a line: longer texts wrap there rather than at the title's width.
constexpr int readableCharacters = 60;

int readableWidth(const QLabel &label)
{
    const QFontMetrics metrics = label.fontMetrics();
    int longest = 0;
    for (const QString &line : label.text().split(u'\n'))
        longest = qMax(longest, metrics.horizontalAdvance(line));
    // The advance of the longest line, plus a pixel of rounding, or the readable column.
    return qMin(longest + 1, metrics.averageCharWidth() * readableCharacters);
}

} // namespace

void fitAlertLabels(QMessageBox &box)
{
    for (QLabel *label : box.findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        if (label->objectName() == QLatin1String("qt_msgbox_informativelabel"))
            label->setMinimumWidth(readableWidth(*label));
    }
}
