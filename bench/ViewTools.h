// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Driving real widgets on the offscreen platform the way the window system would: key events
// sent to the widget, and waiting for the repaint they cause.

#include <QObject>

#include <functional>

class QString;
class QWidget;

namespace ViewTools {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget);
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_count = 0;
};

// A key press and its release, with the text the key types (empty for keys such as Backspace).
void press(QWidget *widget, int key, const QString &text);
// The key that types the one character c.
void type(QWidget *widget, QChar c);

// Processes events until counter has seen more than `before` paints, then once more so that
// what the paint left posted runs too. False when no paint came within ten seconds.
[[nodiscard]] bool waitForPaint(const PaintCounter &counter, int before);
// Sleeps in the event loop until done() holds, handling events as they come (no busy polling,
// so that the thread's CPU time is its own work); false after ten seconds.
[[nodiscard]] bool sleepUntil(const std::function<bool()> &done);

// Shows the top-level widget and waits until the platform has exposed it.
[[nodiscard]] bool showExposed(QWidget *widget);

} // namespace ViewTools
