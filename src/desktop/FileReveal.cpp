// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/FileReveal.h"

#include "desktop/Log.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

bool openInDesktop(const QString &folder)
{
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!opened)
        qCWarning(lcDesktop) << "No handler opened the folder";
    return opened;
}

// Calls one method of the file manager on the session bus with the path as a file URL (never as
// text a file manager could read as options); fallback runs when nothing answers it.
void askFileManager(const QString &method, const QString &path, std::function<void()> fallback)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcDesktop) << "No session bus to reach the file manager:"
                             << bus.lastError().message();
        fallback();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous, so a slow or absent file manager never blocks the interface.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [method, fallback = std::move(fallback)](QDBusPendingCallWatcher *w) {
        if (w->isError()) {
            qCWarning(lcDesktop) << "File manager" << method << "failed:" << w->error().name()
                                 << w->error().message();
            fallback();
        }
        w->deleteLater();
    });
}

} // namespace

namespace FileReveal {

void reveal(const QString &path)
{
    askFileManager(QStringLiteral("ShowItems"), path,
                   [path] { openInDesktop(QFileInfo(path).absolutePath()); });
}

void openFolder(const QString &folder, std::function<void()> failed)
{
    askFileManager(QStringLiteral("ShowFolders"), folder, [folder, failed = std::move(failed)] {
        if (!openInDesktop(folder) && failed)
            failed();
    });
}

} // namespace FileReveal
