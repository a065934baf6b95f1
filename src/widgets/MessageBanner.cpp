// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MessageBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <functional>

namespace {

// Builds and paints the banner row and works out its height, with icons drawn in code at several
// sizes. Setting a text does not resize anything: the owner asks heightAt() again, since the
// height depends on text, font and width. The constants below serve both the constructor's layout
// and heightAt(), which must count the same margins, gaps and icon width, or the text wraps
// differently from what was measured. The icons are redrawn when the palette changes.
constexpr int kMargin = 10;
constexpr int kSpacing = 10;
constexpr int kIconSize = 18;
constexpr int kCloseSize = 12;
// Longer texts scroll: the banner never takes more than this from the view under it.
constexpr int kMostLines = 5;

QColor amber()
{
    return QColor(0xe0, 0x9b, 0x14);
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Coordinates are fractions of the size, so each size is drawn afresh, not scaled. The corner at
// 0.97 plus half the 0.06 pen reaches exactly 1.0, so the rounded outline is not clipped.
QPixmap warningSign(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.06);
    triangle.lineTo(s * 0.97, s * 0.92);
    triangle.lineTo(s * 0.03, s * 0.92);
    triangle.closeSubpath();
    painter.setPen(QPen(amber(), s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(amber());
    painter.drawPath(triangle);
    painter.setPen(QPen(Qt::white, s * 0.11, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.6));
    // With a round cap a point becomes a dot as wide as the pen, about 2 pixels at size 18.
    painter.drawPoint(QPointF(s * 0.5, s * 0.77));
    return pixmap;
}

QPixmap cross(int size, const QColor &color)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(QPen(color, s * 0.12, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s * 0.15, s * 0.15), QPointF(s * 0.85, s * 0.85));
    painter.drawLine(QPointF(s * 0.85, s * 0.15), QPointF(s * 0.15, s * 0.85));
    return pixmap;
}

// QIcon scales pixmaps down but not up, hence the large ones: 12 and 18 have their doubles 24 and
// 36, and 18 at triple scale (54) is taken from 64.
QIcon drawnIcon(const std::function<QPixmap(int)> &draw)
{
    QIcon icon;
    for (int size : {12, 16, 18, 24, 32, 36, 48, 64})
        icon.addPixmap(draw(size));
    return icon;
}

} // namespace

MessageBanner::MessageBanner(QWidget *parent)
    : QFrame(parent)
    , m_icon(new QLabel)
    , m_label(new QLabel)
    , m_scroll(new QScrollArea)
    , m_close(new QToolButton)
{
    setObjectName(QStringLiteral("messageBanner"));

    m_icon->setFixedSize(kIconSize, kIconSize);

    // Messages carry file names, note titles and texts from other programs: never markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_scroll->setFrameShape(QFrame::NoFrame);
    // The label follows the viewport's width, so text wraps and only its height can overflow.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget() switches the label's background filling on, so switching it off has to come
    // afterwards.
    m_scroll->setWidget(m_label);
    // The banner's own background shows through.
    m_label->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    m_close->setAutoRaise(true);
    m_close->setIconSize({kCloseSize, kCloseSize});
    connect(m_close, &QToolButton::clicked, this, &MessageBanner::dismissed);

    // The widgets were made without a parent; the layout makes them children of the banner, which
    // the findChildren() loop below relies on.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kSpacing);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_scroll, 1);
    row->addWidget(m_close, 0, Qt::AlignTop);

    // The keyboard stays where the user types: a click on the text or the button leaves it
    // there, and Tab never stops here. Selecting text would otherwise give the label click focus.
    setFocusPolicy(Qt::NoFocus);
    for (QWidget *child : findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);

    drawIcons();
    // Hidden explicitly, so that showing the parent does not show the banner too.
    hide();
}

void MessageBanner::setText(const QString &text)
{
    m_label->setText(text);
    // A new text starts at its top even if the previous one had been scrolled.
    m_scroll->verticalScrollBar()->setValue(0);
}

void MessageBanner::setCloseText(const QString &text)
{
    m_close->setToolTip(text);
    m_close->setAccessibleName(text);
}

// With a 20×20 button, a width of 400 leaves 400 - 20 - 18 - 20 - 20 = 322 for the text. At 16
// pixels a line, one line gives 20 + 20 = 40, and ten lines are capped at 80 + 20 = 100.
int MessageBanner::heightAt(int width) const
{
    // The banner is measured while still hidden, so the style's fonts must be applied first.
    ensurePolished();
    const int button = m_close->sizeHint().width();
    // Stays positive when the banner is narrower than its fixed parts.
    const int textWidth = qMax(1, width - 2 * kMargin - kIconSize - button - 2 * kSpacing);
    const int most = m_label->fontMetrics().lineSpacing() * kMostLines;
    const int text = qMin(m_label->heightForWidth(textWidth), most);
    const int tallest = qMax(text, qMax(kIconSize, m_close->sizeHint().height()));
    return tallest + 2 * kMargin;
}

QString MessageBanner::text() const
{
    return m_label->text();
}

void MessageBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The cross has the text colour baked into its pixels and would keep the old one.
    if (event->type() == QEvent::PaletteChange)
        drawIcons();
}

void MessageBanner::paintEvent(QPaintEvent *)
{
    // A light tint of the warning colour over the view's own background, and a line under it,
    // inside the bottom margin.
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(amber(), 0.14f));
    painter.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(amber(), 0.5f));
}

void MessageBanner::drawIcons()
{
    // The sign is fixed at the present pixel ratio, while the cross stays an icon from which the
    // button picks a size when painting.
    m_icon->setPixmap(
        drawnIcon(warningSign).pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    const QColor text = palette().color(QPalette::WindowText);
    m_close->setIcon(drawnIcon([text](int size) { return cross(size, text); }));
}
