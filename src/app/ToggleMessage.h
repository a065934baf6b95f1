// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// What a second `quillon` asks of the running one: "toggle", followed by the activation token
// the desktop gave the second process when it has one (Wayland's xdg-activation: the token is
// what lets the popup take the keyboard when the running instance opens it).
struct ToggleMessage {
    bool toggle = false;
    QByteArray activationToken;

    static QByteArray make(const QByteArray &activationToken);
    // A token that is not one short printable word is dropped: the toggle still happens.
    static ToggleMessage parse(const QByteArray &message);
};
