// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

// A key combination kept in the desktop's own settings that runs a command: the way to a global
// key where the desktop offers no portal shortcut. Written only when the user asks for it, and
// only where no other binding holds the key; remove() takes back exactly what add() wrote.
class DesktopShortcut {
public:
    struct Entry {
        QString name;    // shown in the desktop's keyboard settings
        QString command; // a command line, arguments quoted (see ExecArgument)
    };

    struct Look {
        enum class Status {
            Free,    // nothing holds the key: add() may write ours
            Ours,    // our entry is in the settings
            Taken,   // another binding holds the key; `holder` names it
            Unknown, // the settings could not be read; `error` says why
        };
        Status status = Status::Unknown;
        QString holder;
        QString error;
    };

    virtual ~DesktopShortcut() = default;

    // Whether the settings can be reached at all; look(), add() and remove() may block for a
    // while (they run other programs), so callers keep them off the main thread.
    virtual bool available() const { return true; }
    // The key in the desktop's notation.
    virtual QString binding() const = 0;
    // The state of the settings now.
    virtual Look look() const = 0;
    // False with the reason in `error` on failure; writes nothing when the key is not Free (and
    // succeeds when it is ours already).
    [[nodiscard]] virtual bool add(const Entry &entry, QString *error) = 0;
    [[nodiscard]] virtual bool remove(QString *error) = 0;

    // The desktop's custom shortcuts where this session's desktop has some we can write
    // (GNOME's custom shortcuts, KDE's global shortcuts), for Ctrl+Alt+N; nothing elsewhere. Runs
    // nothing: available() tells whether they can be reached.
    [[nodiscard]] static std::unique_ptr<DesktopShortcut> forThisSession();

protected:
    // For add(): true when the settings `before` leave the key free to write; otherwise false,
    // and `answer` is add()'s answer: true when ours is there already, else false with the
    // reason in `error`.
    static bool mayWrite(const Look &before, bool *answer, QString *error);
};
