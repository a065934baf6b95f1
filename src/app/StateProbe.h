// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class NotesView;

// Where typing would go, logged as one line of JSON when Ctrl+Shift+F12 reaches the popup:
// the control with the keyboard, the search field's text, the note in the editor and whether the
// list shows its row. Installed only while quillon.app.state debug messages are on, so a test
// that drives the real binary with real keys can read the state in step with its keys (the probe
// is a key too) without touching anything else. Note text is never logged.
// It also logs "list painted" once, right after the list first painted rows: the moment a start
// has put a usable list on the screen, which the cold-start benchmark waits for.
class StateProbe : public QObject {
    Q_OBJECT

public:
    // Installs a probe for `view` on the application when the category is on; else nothing.
    static void installIfWanted(NotesView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit StateProbe(NotesView *view);
    void log() const;
    void noteListPaint(QObject *watched);

    QPointer<NotesView> m_view;
    bool m_listPainted = false;
};
