#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace Trash {
namespace {

bool present(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

bool isInsideTrash(const QString &path) {
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    const QStringList parts = path.split(u'/');
    const qsizetype n = parts.size();
    // "", …, <trash>, "files", <name>
    if (n < 4 || parts.at(n - 2) != QLatin1String("files") || parts.at(n - 1).isEmpty())
        return false;
    const QString &trash = parts.at(n - 3);
    if (trash == QLatin1String("Trash") || trash.startsWith(QLatin1String(".Trash-")))
        return true;
    return n >= 5 && parts.at(n - 4) == QLatin1String(".Trash");
}

Outcome moveToTrash(const QString &path, QString *error) {
    // Qt moves the file into the working folder and reports success when the data folder that
    // holds the home trash is missing, so make sure it exists first.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return Outcome::NoTrash; // e.g. a file stands where that folder should be

    QFile file(path);
    if (!file.moveToTrash()) {
        if (error)
            *error = file.errorString();
        return Outcome::Failed;
    }
    const QString trashed = file.fileName();
    if (isInsideTrash(QDir::cleanPath(trashed)) && QDir::isAbsolutePath(trashed) &&
        present(trashed) && !present(path))
        return Outcome::Moved;

    // Reported as done, but not into a trash: put the file back where the user had it.
    if (trashed != path && present(trashed) && !present(path) && QFile::rename(trashed, path)) {
        // Take away the record Qt wrote beside it, and the two folders if it made them.
        const QFileInfo moved(trashed);
        const QDir filesDir = moved.dir();
        QDir top = filesDir;
        if (top.cdUp()) {
            QFile::remove(top.filePath(QStringLiteral("info/") + moved.fileName() +
                                       QStringLiteral(".trashinfo")));
            top.rmdir(QStringLiteral("info"));
            top.rmdir(QStringLiteral("files"));
        }
    }
    return Outcome::NoTrash;
}

} // namespace Trash
