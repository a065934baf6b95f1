// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/GlobalHotKey.h"
#include "desktop/shortcuts/DesktopShortcut.h"
#include "desktop/shortcuts/DesktopShortcutJobs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

// Whether Ctrl+Alt+N opens the app, and what to offer where it does not: the app's own hot key
// (an X11 grab or the portal's shortcut) when it is bound; otherwise the desktop's own custom
// shortcut (GNOME's), written only when the user asks for it and taken back the same way; where
// neither exists, the command to bind by hand; where another program holds the key, the command
// to bind to another key. The offer shows once, until the user answers it; the tray menu can
// bring it back. The desktop's settings are read and written off the main thread: the row and
// the menu follow when the answers come. Owns no widgets: the popup's row and the menu read it.
class HotKeyOffer : public QObject {
    Q_OBJECT

public:
    // What the row in the popup shows.
    enum class Row {
        Hidden,
        Offer,   // "set up Ctrl+Alt+N?" with a button that writes the desktop's shortcut
        Added,   // ours is in place, with an undo
        Taken,   // another program or binding holds the key: the command, for another key
        Command, // no desktop shortcut we can write: the command and where to bind it
        Failed,  // writing or undoing failed: the reason
    };

    // `desktop` may be null (no desktop shortcut here); `command` is what a shortcut would run;
    // `answered`: the user has answered the offer at an earlier start.
    HotKeyOffer(std::unique_ptr<DesktopShortcut> desktop, QString command, bool answered,
                QObject *parent = nullptr);
    ~HotKeyOffer() override;

    // The app's own hot key, or null when none could be made. Until a binding under way ends
    // and, where the key does not work, the desktop's settings have been read, the offer is not
    // settled and shows nothing.
    void follow(GlobalHotKey *hotKey);

    bool settled() const;
    // A request to the desktop's settings is under way: the row's buttons wait for it.
    bool busy() const { return m_desktop && m_desktop->busy(); }
    // Ctrl+Alt+N opens the app: our hot key is bound, or our desktop shortcut is in place.
    bool keyWorks() const;
    // The tray menu's item for the offer: where the key does not work, or works through our
    // desktop shortcut (so that it can be taken back).
    bool hasMenuItem() const;
    Row row() const;
    bool answered() const { return m_answered; }
    QString command() const { return m_command; }
    // Row::Taken: the binding that holds the key, empty when only known to be another
    // program's; Row::Failed: why.
    QString holder() const;
    QString error() const { return m_error; }
    // One line for the log: the hot key's state and the row.
    QString describe() const;

    // The user's answers, from the row's buttons and the menu.
    void add();
    void undo();
    void dismiss();
    // Shows the row again (from the tray menu), whatever was answered before.
    void reopen();
    // The popup closed: a row that said "added" or was brought back from the menu has been
    // seen, and an answered offer stays out of the way at the next opening.
    void popupClosed();

signals:
    void changed();
    // The offer was answered: remember it, so it is not shown at the next start.
    void answeredNow();

private:
    bool hotKeyBound() const;
    bool keyTaken() const;
    bool desktopUsable() const;
    void takeAnswer(const DesktopShortcutJobs::Answer &answer);
    void lookAgain();
    void setAnswered();
    void emitChanged();

    std::unique_ptr<DesktopShortcutJobs> m_desktop;
    bool m_desktopAvailable = false;
    bool m_looked = false;
    QString m_command;
    QPointer<GlobalHotKey> m_hotKey;
    bool m_hotKeyFollowed = false;
    DesktopShortcut::Look m_look;
    bool m_answered;
    bool m_reopened = false;
    bool m_justAdded = false;
    QString m_error;
};
