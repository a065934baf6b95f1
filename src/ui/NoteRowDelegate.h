// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

// Paints a note row on two lines: the title in bold, then the date and the preview, smaller and
// dimmed. Each line is one line at most; longer text is cut with an ellipsis.
class NoteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont titleFont(const QFont &base);
    static QFont detailFont(const QFont &base);

private:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 5; // the row's margin of 2 plus the list's own inset
    static constexpr int lineSpacing = 2;
    static constexpr int detailSpacing = 6;
};
