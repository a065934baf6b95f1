// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QLabel;
class QScrollArea;
class QToolButton;

// A message the user should read, as a row across the top of a view: a warning sign, the text
// (plain, wrapped, selectable with the mouse) and a close button. Nothing in it takes the
// keyboard, and showing it moves no focus, so typing elsewhere in the window goes on while it
// appears. Its owner keeps the message and shows or hides the banner: the close button only
// emits `dismissed`. The owner also sizes it (see heightAt); a text too long for a few lines
// scrolls inside the banner. Created hidden.
class MessageBanner : public QFrame {
    Q_OBJECT

public:
    explicit MessageBanner(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    // The close button's tooltip and accessible name, in the owner's language.
    void setCloseText(const QString &text);
    // The height the banner needs at this width, the text area limited to a few lines.
    int heightAt(int width) const;

    QLabel *label() const { return m_label; }
    QToolButton *closeButton() const { return m_close; }

signals:
    void dismissed();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void drawIcons();

    QLabel *m_icon;
    QLabel *m_label;
    QScrollArea *m_scroll;
    QToolButton *m_close;
};
