// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class HotKeyOffer;
class QLabel;
class QPushButton;
class QToolButton;

// The hot key offer as a row across the top of the notes view: the text of the offer's row, the
// command to bind where there is one, and its buttons (set up, no thanks, undo, close). Like the
// message banner it never takes the keyboard: no part of it accepts focus, and showing it moves
// none, so typing in the search field or the editor goes on. Hidden while the offer shows no row.
class HotKeyBanner : public QFrame {
    Q_OBJECT

public:
    explicit HotKeyBanner(HotKeyOffer &offer, QWidget *parent = nullptr);

private:
    void refresh();

    HotKeyOffer &m_offer;
    QLabel *m_text;
    QLabel *m_command;
    QPushButton *m_add;
    QPushButton *m_undo;
    QPushButton *m_no;
    QToolButton *m_close;
};
