// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/shortcuts/DesktopShortcut.h"

#include <QStringList>

// A custom shortcut in GNOME's keyboard settings (the media-keys plugin of the settings daemon
// runs its command): an entry of our own at a path of our own under custom-keybindings, listed
// in the plugin's `custom-keybindings` key. Read and written through the `gsettings` tool, run
// with an argument list, so it goes to whatever backend the session uses (dconf, or a keyfile).
// The key counts as taken when any other custom shortcut, or any key of the window manager's,
// the shell's or the settings daemon's own bindings, holds it.
class GnomeCustomShortcut final : public DesktopShortcut {
public:
    // `accelerator` in GTK's notation ("<Control><Alt>n"); `program` runs gsettings.
    explicit GnomeCustomShortcut(QString accelerator,
                                 QString program = QStringLiteral("gsettings"));

    // Whether gsettings runs and knows the custom-keybinding schemas.
    [[nodiscard]] static bool isAvailable(const QString &program = QStringLiteral("gsettings"));

    bool available() const override { return isAvailable(m_program); }
    QString binding() const override { return m_accelerator; }
    Look look() const override;
    [[nodiscard]] bool add(const Entry &entry, QString *error) override;
    [[nodiscard]] bool remove(QString *error) override;

    // The settings path of our entry.
    static QString entryPath();
    // The same combination however it is spelled: modifiers in any order and alias
    // (<Primary>, <Ctrl>), the key in any case.
    static bool sameAccelerator(const QString &a, const QString &b);

private:
    // Runs gsettings; its output on success, otherwise nothing and the reason in `error`.
    std::optional<QString> run(const QStringList &arguments, QString *error) const;
    std::optional<QStringList> customPaths(QString *error) const;
    // The name of a binding among these schemas that holds our key, or nothing.
    std::optional<QString> heldByBuiltIn() const;
    std::optional<QString> heldByCustom(const QStringList &paths) const;

    QString m_accelerator;
    QString m_program;
};
