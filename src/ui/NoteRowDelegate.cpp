// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NoteRowDelegate.h"

#include "lang/Translate.h"
#include "ui/NoteListModel.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QPainter>

// Draws a note row as a title line above a line with the date and preview, and tells the view how
// tall that row is. Painting lets the style fill the background, then reads each text through the
// roles of NoteListModel and gives the title and the preview the width that the marker and the
// date leave over. Both sizeHint and paint take their fonts from titleFont and detailFont and
// their gaps from the same constants, so a change to the layout in one must be made in the other.
QFont NoteRowDelegate::titleFont(const QFont &base)
{
    return TextStyles::headline(base);
}

QFont NoteRowDelegate::detailFont(const QFont &base)
{
    return TextStyles::caption(base);
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int height = verticalPadding * 2 + QFontMetrics(titleFont(option.font)).height() +
                       lineSpacing + QFontMetrics(detailFont(option.font)).height();
    // Before the view has given the row a width, 200 stands in; the height does not depend on it.
    return {option.rect.width() > 0 ? option.rect.width() : 200, height};
}

void NoteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // Fills the copy with the index's own font, palette and text, which is why everything below
    // reads opt and not option.
    initStyleOption(&opt, index);
    // The style draws the background and the selection; the text is ours.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    // Disabled wins over the window's state, and the text colour then comes from the same group as
    // the selection behind it.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    const QColor text =
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor dimmed = text;
    if (selected)
        dimmed.setAlphaF(0.8);
    else
        dimmed = TextStyles::secondary(text);

    const QRect area =
        opt.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QFont title = titleFont(opt.font);
    const QFont detail = detailFont(opt.font);
    const QFontMetrics titleMetrics(title, painter->device());
    const QFontMetrics detailMetrics(detail, painter->device());

    painter->save();
    painter->setFont(title);
    painter->setPen(text);
    const QRect titleRect(area.left(), area.top(), area.width(), titleMetrics.height());
    // A title or preview is one line; tabs inside it would draw as boxes.
    QString titleText = index.data(NoteListModel::TitleRole).toString();
    titleText.replace(u'\t', u' ');
    // A conflict copy's marker follows the title and is never cut: the title gives way.
    const QString marker = index.data(NoteListModel::ConflictRole).toBool()
                               ? L(QStringLiteral("(xung đột)"))
                               : QString();
    // The reserve stops at half the line, so the title keeps at least the other half. With a
    // marker 70 wide, a line of 200 reserves 77 and leaves the title 123; a line of 100 reserves
    // 50, and the marker is elided below.
    const int markerWidth = marker.isEmpty()
                                ? 0
                                : qMin(titleMetrics.horizontalAdvance(marker) + 1 + detailSpacing,
                                       titleRect.width() / 2);
    const QString shownTitle =
        titleMetrics.elidedText(titleText, Qt::ElideRight, titleRect.width() - markerWidth);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
    if (!marker.isEmpty()) {
        // Measured from the title as shown, so the marker sits right behind a short title and not
        // at the row's edge.
        const int left =
            titleRect.left() + titleMetrics.horizontalAdvance(shownTitle) + detailSpacing;
        painter->setPen(dimmed);
        const QRect markerRect(left, titleRect.top(), titleRect.right() + 1 - left,
                               titleRect.height());
        painter->drawText(markerRect, Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(marker, Qt::ElideRight, markerRect.width()));
        painter->setPen(text);
    }

    painter->setFont(detail);
    painter->setPen(dimmed);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1 added; right()
    // needs the same below.
    const int detailTop = titleRect.bottom() + 1 + lineSpacing;
    const QString date = index.data(NoteListModel::DateTextRole).toString();
    // The date is short and never cut; the preview gets what is left.
    const int dateWidth = qMin(detailMetrics.horizontalAdvance(date) + 1, area.width());
    const QRect dateRect(area.left(), detailTop, dateWidth, detailMetrics.height());
    painter->drawText(dateRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, date);
    const int previewLeft = dateRect.right() + 1 + detailSpacing;
    // A date that fills the line leaves no preview. With an area of 200 from 10 and a date 61
    // wide, the preview starts at 77 and gets 133.
    if (previewLeft < area.right()) {
        const QRect previewRect(previewLeft, detailTop, area.right() + 1 - previewLeft,
                                detailMetrics.height());
        QString preview = index.data(NoteListModel::PreviewRole).toString();
        preview.replace(u'\t', u' ');
        painter->drawText(previewRect, Qt::AlignLeft | Qt::AlignVCenter,
                          detailMetrics.elidedText(preview, Qt::ElideRight, previewRect.width()));
    }
    // The view paints its other rows with the same painter, so font and pen must not leak out.
    painter->restore();
}
