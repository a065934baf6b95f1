#include "ui/FileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

bool openInDesktop(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Calls one method of the file manager on the session bus with the path as a file URL (never as
// text a file manager could read as options); fallback runs when nothing answers it.
void askFileManager(const QString &method, const QString &path, std::function<void()> fallback)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous, so a slow or absent file manager never blocks the interface.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher *w) {
                         if (w->isError())
                             fallback();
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
