// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteNames.h"

#include "lang/Translate.h"
#include "platform/FileNameFit.h"
#include "store/NoteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace NoteNames {
namespace {

const QString extension = QStringLiteral(".md");
const QString conflictFormat = QStringLiteral("%@ (xung đột)");

// The end of a conflict copy's name: the marker of either interface language (the English one
// as the strings table has it), then maybe the copy's number.
const QRegularExpression &conflictCopyEnd()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.*) \\((?:xung đột|conflict)\\)(?: [1-9][0-9]*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// " 2", " 3" …; nothing for the first try.
QString number(int n)
{
    return n == 1 ? QString() : u' ' + QString::number(n);
}

// name(head), with head shortened between two characters when the whole would take more than
// limit bytes on disk. name puts head into the result once, as it is.
QString fitted(const QString &head, const std::function<QString(const QString &)> &name,
               qsizetype limit)
{
    const QString whole = name(head);
    const qsizetype over = QFile::encodeName(whole).size() - limit;
    if (over <= 0)
        return whole;
    const QByteArray bytes = QFile::encodeName(head);
    return name(QFile::decodeName(FileNameFit::cutAtCharacter(bytes, bytes.size() - over)));
}

// The path of the first of name(first), name(first + 1) … that nothing stands at.
QString firstFree(const QString &folder, int first, const std::function<QString(int)> &name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name(first));
    for (int n = first + 1; NoteFiles::exists(candidate); ++n)
        candidate = dir.filePath(name(n));
    return candidate;
}

} // namespace

QString newNotePath(const QString &folder, const std::function<QDateTime()> &now)
{
    const QLocale c = QLocale::c();
    const qsizetype limit = FileNameFit::maxNameBytes(QFile::encodeName(folder));
    return firstFree(folder, 1, [&](int n) {
        const QString stamp =
            c.toString(now().toLocalTime(), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
        return fitted(
            stamp, [&](const QString &head) { return head + number(n) + extension; }, limit);
    });
}

QString conflictPath(const QString &notePath)
{
    const QFileInfo info(notePath);
    QString original = info.completeBaseName();
    // A copy of a copy is numbered rather than marked again, so that its name stops growing.
    // Names marked many times over (by earlier versions) lose all their markers.
    int first = 1;
    for (QRegularExpressionMatch copy = conflictCopyEnd().match(original); copy.hasMatch();
         copy = conflictCopyEnd().match(original)) {
        original = copy.captured(1);
        first = 2;
    }
    const qsizetype limit = FileNameFit::maxNameBytes(QFile::encodeName(info.path()));
    return firstFree(info.path(), first, [&](int n) {
        return fitted(
            original,
            [&](const QString &head) { return L(conflictFormat, head) + number(n) + extension; },
            limit);
    });
}

bool isConflictCopy(const QString &notePath)
{
    const QStringView name = QStringView(notePath).mid(notePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return conflictCopyEnd().match(dot > 0 ? name.left(dot) : name).hasMatch();
}

QByteArray movedPath(const QByteArray &folder, const QByteArray &sourcePath)
{
    const QByteArray name = sourcePath.mid(sourcePath.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray stem = dot < 0 ? name : name.left(dot);
    const qsizetype limit = FileNameFit::maxNameBytes(folder);
    QByteArray target = folder + '/' + FileNameFit::fit(stem, name.mid(stem.size()), limit);
    for (int n = 2; NoteFiles::exists(target); ++n) {
        const QByteArray numbered = ' ' + QByteArray::number(n) + extension.toLatin1();
        target = folder + '/' + FileNameFit::fit(stem, numbered, limit);
    }
    return target;
}

} // namespace NoteNames
