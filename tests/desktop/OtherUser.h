// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A second local user for tests of what another user can do to us. Made with useradd when it is
// missing (a system user without home or login) and removed at the end of the program that made it.
namespace OtherUser {

inline const QString name = QStringLiteral("quillontestpeer");

// Empty when the user exists (or was just made); otherwise why the test must be skipped.
QString ensure();

// As the other user, listens on a local socket at `path` (open to all): prints "listening", then
// one line "connection <bytes received>" per client, until `process`'s stdin is closed.
void listenAt(QProcess &process, const QString &path);

// As the other user, connects to the local socket at `path`, sends "toggle" and prints
// "reply <bytes received>" once the other end closes.
void sendToggle(QProcess &process, const QString &path);

} // namespace OtherUser
