// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>
#include <optional>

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

    // The key in the desktop's notation.
    virtual QString binding() const = 0;
    // The state of the settings now.
    virtual Look look() const = 0;
    // Nothing on success, otherwise the reason; writes nothing when the key is not Free.
    [[nodiscard]] virtual std::optional<QString> add(const Entry &entry) = 0;
    [[nodiscard]] virtual std::optional<QString> remove() = 0;

    // The desktop's custom shortcuts where this session has some we can write (GNOME's), for
    // Ctrl+Alt+N; nothing elsewhere.
    [[nodiscard]] static std::unique_ptr<DesktopShortcut> forThisSession();
};
