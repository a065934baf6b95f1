// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

// The note list: a frameless list that draws a frame in the highlight colour while it has the
// keyboard, so that a person sees where a key press goes before pressing it. The frame lies in a
// margin around the rows, outside the scrolled area, so scrolling never moves it.
class NoteList : public QListView {
    Q_OBJECT

public:
    explicit NoteList(QWidget *parent = nullptr);

    static constexpr int focusFrameWidth = 2;

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
