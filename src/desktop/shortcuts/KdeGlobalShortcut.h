// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/shortcuts/DesktopShortcut.h"

#include <QList>
#include <QStringList>

#include <optional>

// A global shortcut of KDE's that runs a command: a desktop file of ours in the user's
// applications folder, registered with the desktop's global shortcut service (kglobalaccel,
// inside KWin on Plasma Wayland) as a component whose "_launch" action the service starts when
// the key is pressed - what KDE's own keyboard settings make of a command shortcut. Reached over
// the session bus. The key counts as taken when any other component's action holds it.
class KdeGlobalShortcut final : public DesktopShortcut {
public:
    // `key` as Qt combines it (Qt::CTRL | Qt::ALT | Qt::Key_N); `component` names our desktop
    // file and the service's component.
    explicit KdeGlobalShortcut(int key,
                               QString component = QStringLiteral("quillon-toggle.desktop"));

    bool available() const override;
    QString binding() const override;
    Look look() const override;
    [[nodiscard]] bool add(const Entry &entry, QString *error) override;
    [[nodiscard]] bool remove(QString *error) override;

    // Where our desktop file goes.
    QString desktopFilePath() const;

    // An action that holds a key, as the service lists it.
    struct Holder {
        QString component;
        QString name; // the action's and its component's names, for the user
    };
    // The actions the service lists for `key`; nothing when it cannot be asked (`error` says why).
    static std::optional<QList<Holder>> holdersOf(int key, QString *error);

private:
    QStringList actionId(const QString &friendlyName = {}) const;

    int m_key;
    QString m_component;
};
