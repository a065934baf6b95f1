// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Icons.h"

#include "ui/TextStyles.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Draws bundled SVG symbols in a single colour and keeps the ones shown on buttons and labels in
// step with the widget's palette. symbol() wraps an icon engine that renders the SVG anew for each
// pixmap asked for, so nothing is scaled up from a fixed bitmap. follow() attaches a child object
// to the widget; it filters the widget's events and runs a stored closure that reads the palette
// afresh and sets a newly coloured icon or pixmap.
QString pathOf(const QString &name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

// Renders the SVG at the size asked for, then paints every drawn pixel in one colour.
class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(const QString &name, const QColor &color, const QColor &disabled)
        : m_path(pathOf(name))
        , m_color(color)
        , m_disabled(disabled)
    {
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with undefined pixels, and the recolouring below goes by their
        // alpha.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QSvgRenderer renderer(m_path);
        // Fits the drawing inside the size and centres it: a square SVG asked for at 24x32 becomes
        // 24x24, drawn 4 down from the top.
        const QSize fitted = renderer.defaultSize().scaled(size, Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(QPointF((size.width() - fitted.width()) / 2.0,
                                                 (size.height() - fitted.height()) / 2.0),
                                         fitted));
        // SourceIn takes the fill's colour and the alpha already in the image, so this must follow
        // the rendering: empty pixels stay empty and smoothed edges stay smooth.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), mode == QIcon::Disabled ? m_disabled : m_color);
        painter.end();
        return QPixmap::fromImage(image);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Rendered in device pixels: a 20x20 rect at ratio 2 gives a 40x40 pixmap, which is then
        // marked as ratio 2 so that it covers 20x20 again.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new SymbolEngine(*this); }
    QString key() const override { return QStringLiteral("QuillonSymbol"); }

private:
    QString m_path;
    QColor m_color;
    QColor m_disabled;
};

// Draws the symbol again whenever the watched widget's palette (or style) changes.
class Follower : public QObject {
public:
    // The widget becomes the parent and deletes this object with itself, which is why the closure
    // may hold a plain pointer to the widget.
    Follower(QWidget *widget, std::function<void()> redraw)
        : QObject(widget)
        , m_redraw(std::move(redraw))
    {
        widget->installEventFilter(this);
        m_redraw();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            m_redraw();
        // False lets the widget handle the event as well.
        return false;
    }

private:
    std::function<void()> m_redraw;
};

} // namespace

namespace Icons {

QIcon symbol(const QString &name, const QColor &color, const QColor &disabled)
{
    return QIcon(new SymbolEngine(name, color, disabled));
}

void follow(QAbstractButton *button, const char *name)
{
    // The closure outlives this call, so it keeps its own copy of the name.
    const QString symbolName = QString::fromLatin1(name);
    new Follower(button, [button, symbolName] {
        const QPalette &palette = button->palette();
        const QPalette::ColorRole role = button->foregroundRole();
        button->setIcon(symbol(symbolName, palette.color(QPalette::Active, role),
                               palette.color(QPalette::Disabled, role)));
    });
}

void follow(QLabel *label, const char *name, int size)
{
    const QString symbolName = QString::fromLatin1(name);
    new Follower(label, [label, symbolName, size] {
        const QPalette &palette = label->palette();
        // The pixmap below is asked for in the normal mode, so the disabled colour is just filled
        // with the same one.
        const QColor color = TextStyles::secondary(palette.color(label->foregroundRole()));
        label->setPixmap(symbol(symbolName, color, color).pixmap(QSize(size, size)));
    });
}

} // namespace Icons
