// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteNames.h"

#include "lang/Translate.h"
#include "store/NoteFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace NoteNames {
namespace {

// Finds a path nothing stands at by trying a base name and then numbered ones, asking
// NoteFiles::exists each time. The two functions that work on text paths share one loop; movedPath
// runs its own on raw bytes. A returned path is not reserved, so the caller has to create or
// rename without replacing.
const QString extension = QStringLiteral(".md");

// stem, then stem + " 2", " 3" … with ".md" appended, the first one nothing stands at.
QString firstFree(const QString &folder, const std::function<QString()> &stem)
{
    // stem() is called for each candidate, so a stem read from the clock may change while the
    // number keeps rising.
    QString candidate = QDir(folder).filePath(stem() + extension);
    for (int n = 2; NoteFiles::exists(candidate); ++n)
        candidate = QDir(folder).filePath(stem() + u' ' + QString::number(n) + extension);
    return candidate;
}

} // namespace

QString newNotePath(const QString &folder, const std::function<QDateTime()> &now)
{
    const QLocale c = QLocale::c();
    return firstFree(folder, [&] {
        return c.toString(now().toLocalTime(), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    });
}

QString conflictPath(const QString &notePath)
{
    const QFileInfo info(notePath);
    const QString name = L(QStringLiteral("%@ (xung đột)"), info.completeBaseName());
    return firstFree(info.path(), [&] { return name; });
}

QByteArray movedPath(const QByteArray &folder, const QByteArray &sourcePath)
{
    const QByteArray name = sourcePath.mid(sourcePath.lastIndexOf('/') + 1);
    // Only the last dot splits: a taken "a.b.txt" becomes "a.b 2.md".
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray stem = dot < 0 ? name : name.left(dot);
    QByteArray target = folder + '/' + name;
    for (int n = 2; NoteFiles::exists(target); ++n)
        target = folder + '/' + stem + ' ' + QByteArray::number(n) + extension.toLatin1();
    return target;
}

} // namespace NoteNames
