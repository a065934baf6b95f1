// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/SingleInstance.h"

#include "desktop/Log.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 2000;

// Keeps the socket's path well within the few bytes a local socket address holds.
constexpr qsizetype kMaxDisplayLength = 48;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder other users cannot enter or change: a real folder (not a link to one), ours, with no
// rights for the group or others.
bool isPrivateFolder(const QString &path, QString *error)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        *error = path + QStringLiteral(": ") + errnoText();
        return false;
    }
    if (!S_ISDIR(status.st_mode))
        *error = path + QStringLiteral(" is not a folder");
    else if (status.st_uid != ::getuid())
        *error = path + QStringLiteral(" belongs to user %1").arg(status.st_uid);
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        *error = path + QStringLiteral(" is open to others (mode %1)")
                            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    else
        return true;
    return false;
}

QString runtimeFolder()
{
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString ignored;
    return path.startsWith(u'/') && isPrivateFolder(path, &ignored) ? path : QString();
}

QString temporaryFolder()
{
    return QDir::tempPath() + QStringLiteral("/quillon-%1").arg(::getuid());
}

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED,
                                       &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool isOurs(const QLocalSocket &socket)
{
    return peerUser(socket.socketDescriptor()) == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : SingleInstance(std::move(name), QString(), parent)
{
}

SingleInstance::SingleInstance(QString name, QString folder, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        // ":0" and ":0.0" are one X server, so one session.
        static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
        display = qEnvironmentVariable("DISPLAY").replace(screen, QStringLiteral("\\1"));
    }
    if (display.isEmpty())
        return QStringLiteral("quillon");
    // Only characters that are safe in a file name ("/" of a Wayland socket path, ":" of X).
    for (QChar &character : display) {
        const char16_t code = character.unicode();
        const bool safe = (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
                          (code >= u'0' && code <= u'9') || code == u'-' || code == u'.';
        if (!safe)
            character = u'_';
    }
    return QStringLiteral("quillon-") + display.right(kMaxDisplayLength);
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = runtimeFolder();
    return runtime.isEmpty() ? temporaryFolder() : runtime;
}

QString SingleInstance::serverPath() const
{
    if (m_server)
        return m_server->fullServerName();
    return (m_folder.isEmpty() ? defaultFolder() : m_folder) + u'/' + m_name;
}

std::optional<QString> SingleInstance::usableFolder(QString *error) const
{
    if (!m_folder.isEmpty())
        return m_folder;
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty())
        return runtime;
    // Made with its final mode at once; one that already exists is used only if it is ours.
    const QString folder = temporaryFolder();
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        *error = folder + QStringLiteral(": ") + errnoText();
        return std::nullopt;
    }
    if (!isPrivateFolder(folder, error))
        return std::nullopt;
    return folder;
}

SingleInstance::Role SingleInstance::claim(const QByteArray &message)
{
    QString error;
    const std::optional<QString> folder = usableFolder(&error);
    if (!folder) {
        qCWarning(lcDesktop).noquote()
            << "No single-instance channel, running on its own:" << error;
        return Role::Alone;
    }
    const QString path = *folder + u'/' + m_name;

    // The lock keeps two instances started together from both deciding they are first and the
    // second removing the first one's socket. QLockFile takes over a lock left by a dead process.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // Without the lock (its folder is unusable) the check below still works in the usual case.
    if (!lock.tryLock(kTimeoutMs))
        qCWarning(lcDesktop) << "No start-up lock" << lock.error()
                             << "- checking for a running instance anyway";

    switch (probe(path, message, &error)) {
    case Probe::Running:
        return Role::Secondary;
    case Probe::Taken:
        qCWarning(lcDesktop).noquote()
            << "No single-instance channel, running on its own:" << error;
        return Role::Alone;
    case Probe::Free:
        break;
    }
    return listen(path) ? Role::Primary : Role::Alone;
}

SingleInstance::Probe SingleInstance::probe(const QString &path, const QByteArray &message,
                                            QString *error)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return Probe::Free;
        *error = path + QStringLiteral(": ") + errnoText();
        return Probe::Taken;
    }
    if (!S_ISSOCK(status.st_mode)) {
        *error = path + QStringLiteral(" is taken by something that is not a socket");
        return Probe::Taken;
    }

    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kTimeoutMs)) {
        // Nobody answers: a socket of ours was left by a crash; another user's is not ours to
        // remove.
        if (status.st_uid != ::getuid()) {
            *error = path + QStringLiteral(" is a socket of user %1").arg(status.st_uid);
            return Probe::Taken;
        }
        if (!QFile::remove(path)) {
            *error = path + QStringLiteral(" is left from a crash and cannot be removed");
            return Probe::Taken;
        }
        return Probe::Free;
    }
    // Nothing goes to a process of another user, not even the request.
    if (!isOurs(socket)) {
        socket.abort();
        *error = path + QStringLiteral(" is served by another user");
        return Probe::Taken;
    }
    // Connected: an instance runs, even if it is too busy to answer now (loading a large
    // folder, moving notes). Only a refused connection means a socket left by a crash.
    socket.write(message + '\n');
    socket.waitForBytesWritten(kTimeoutMs);
    // The primary answers once it has taken the request.
    socket.waitForReadyRead(kTimeoutMs);
    return Probe::Running;
}

bool SingleInstance::listen(const QString &path)
{
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        qCWarning(lcDesktop) << "Cannot listen for other instances:" << server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::release()
{
    // Closing the server removes its socket file.
    delete m_server;
    m_server = nullptr;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client of another user gets no answer and is not heard.
        if (!isOurs(*socket)) {
            qCDebug(lcDesktop) << "Dropped a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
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
