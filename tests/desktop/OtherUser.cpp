// SPDX-License-Identifier: GPL-3.0-or-later
#include "OtherUser.h"

#include "LocalTestUser.h"

#include <QStandardPaths>

#include <unistd.h>

namespace {

// The system's python, which the other user can run (not one under root's home).
QString systemPython()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"),
                                          {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// Listens at the path given as its argument, prints "listening", then one line per connection
// with all that the client sent, until its stdin closes. Connections queued before that are
// still reported.
const QString squatterScript = QStringLiteral(R"(
import os, select, socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
os.chmod(sys.argv[1], 0o777)
server.listen(8)
print("listening", flush=True)
while True:
    ready = select.select([server, sys.stdin], [], [])[0]
    if server in ready:
        client = server.accept()[0]
        client.settimeout(60)
        data = b""
        try:
            while chunk := client.recv(4096):
                data += chunk
        except OSError:
            pass
        print("connection", repr(data), flush=True)
        client.close()
    elif sys.stdin in ready:
        break
)");

// Connects to the socket given as its argument, sends "toggle" and prints the reply.
const QString clientScript = QStringLiteral(R"(
import socket, sys
client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
client.connect(sys.argv[1])
client.sendall(b"toggle\n")
client.settimeout(60)
data = b""
try:
    while chunk := client.recv(4096):
        data += chunk
except OSError:
    pass
print("reply", repr(data), flush=True)
)");

} // namespace

namespace OtherUser {

QString ensure()
{
    if (::getuid() != 0)
        return QStringLiteral("needs root to act as a second user");
    for (const char *tool : {"useradd", "runuser"}) {
        if (QStandardPaths::findExecutable(
                QString::fromLatin1(tool),
                {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")})
                .isEmpty())
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
    }
    if (systemPython().isEmpty())
        return QStringLiteral("python3 is not installed");
    // Made once for the whole program, and removed at its end only if it was made here.
    static const LocalTestUser user(name);
    return user.available() ? QString() : user.whyNot();
}

namespace {

void startPython(QProcess &process, const QString &script, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("runuser"),
                  QStringList{QStringLiteral("-u"), name, QStringLiteral("--"), systemPython(),
                              QStringLiteral("-c"), script} +
                      arguments);
}

} // namespace

void listenAt(QProcess &process, const QString &path)
{
    startPython(process, squatterScript, {path});
}

void sendToggle(QProcess &process, const QString &path)
{
    startPython(process, clientScript, {path});
}

} // namespace OtherUser
