// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 2000;

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    return QStringLiteral("quillon-%1").arg(::getuid());
}

QString SingleInstance::serverPath() const
{
    return m_server ? m_server->fullServerName() : QDir::tempPath() + u'/' + m_name;
}

SingleInstance::Role SingleInstance::claim(const QByteArray &message)
{
    // The lock keeps two instances started together from both deciding they are first and the
    // second removing the first one's socket. QLockFile takes over a lock left by a dead process.
    QLockFile lock(QDir::tempPath() + u'/' + m_name + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // Without the lock (its folder is unusable) the check below still works in the usual case.
    if (!lock.tryLock(kTimeoutMs))
        qCWarning(lcPlatform) << "No start-up lock" << lock.error()
                              << "- checking for a running instance anyway";

    if (sendToRunning(message))
        return Role::Secondary;

    // Nobody answers: whatever socket file is there was left by a crash.
    QLocalServer::removeServer(m_name);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        qCWarning(lcPlatform) << "Cannot listen for other instances:" << server->errorString();
        delete server;
        return Role::Alone;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Role::Primary;
}

bool SingleInstance::sendToRunning(const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    // Connected: an instance runs, even if it is too busy to answer now (loading a large
    // folder, moving notes). Only a refused connection means a socket left by a crash.
    socket.write(message + '\n');
    socket.waitForBytesWritten(kTimeoutMs);
    // The primary answers once it has taken the request.
    socket.waitForReadyRead(kTimeoutMs);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray message = socket->readLine().trimmed();
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            emit messageReceived(message);
        });
    }
}
