// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryFolder.h"

#include "store/DurableWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace HistoryFolder {
namespace {

// Maps version times to file names and back, lists the versions in a folder, and makes private
// folders and files. writeNew and replace share the local write and differ only in whether an
// existing file may be replaced. nameFor and timeOf share one format and suffix, and versionsIn
// relies on them to tell versions from other files. No state is kept between calls.
const QString timeFormat = QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'");
const QString suffix = QStringLiteral(".txt");
constexpr mode_t privateFile = S_IRUSR | S_IWUSR;

bool within(const QString &inner, const QString &outer)
{
    if (inner.isEmpty() || outer.isEmpty())
        return false;
    // The added slash keeps siblings apart: /a/notes2 starts with /a/notes but not with /a/notes/.
    const QString prefix = outer.endsWith(u'/') ? outer : outer + u'/';
    return inner == outer || inner.startsWith(prefix);
}

bool write(const QString &path, const QByteArray &bytes, DurableWrite::Publish how, QString *error)
{
    const DurableWrite::Result result = DurableWrite::write(
        QFile::encodeName(path), bytes, how, [](const QByteArray &) { return true; }, privateFile);
    if (result.outcome == DurableWrite::Outcome::Written)
        return true;
    if (error)
        *error =
            result.outcome == DurableWrite::Outcome::Taken ? QStringLiteral("taken") : result.error;
    return false;
}

} // namespace

QString defaultPlace()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as an empty string, which is not absolute, so one test covers both
    // cases.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/quillon/history"));
}

bool overlaps(const QString &place, const QString &notesFolder)
{
    const QString a = QDir::cleanPath(place);
    const QString b = QDir::cleanPath(notesFolder);
    // A match by text is enough to say yes. Only a no needs the file system, as symbolic links can
    // make two different paths meet.
    if (within(a, b) || within(b, a))
        return true;
    // The nearest existing folders each leads to, with what is left of the path after them.
    const auto resolved = [](const QString &path) {
        QString existing = path;
        QString rest;
        // canonicalFilePath gives nothing for a missing path, so missing parts move into rest
        // first. If only /link exists and leads to /data, /link/x/y leaves rest as /x/y and gives
        // /data/x/y.
        while (!existing.isEmpty() && !QFileInfo(existing).exists()) {
            const qsizetype slash = existing.lastIndexOf(u'/');
            rest = existing.mid(slash) + rest;
            existing = slash > 0 ? existing.left(slash) : QString();
        }
        const QString canonical =
            QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing).canonicalFilePath();
        return QDir::cleanPath(canonical + rest);
    };
    const QString ra = resolved(a);
    const QString rb = resolved(b);
    return within(ra, rb) || within(rb, ra);
}

bool makePrivate(const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    // mkpath leaves the mode to the umask and does not touch an existing folder, so the mode is
    // set explicitly.
    if (::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0) {
        if (error)
            *error = QStringLiteral("cannot make %1 private").arg(folder);
        return false;
    }
    return true;
}

bool writeNew(const QString &path, const QByteArray &bytes, QString *error)
{
    return write(path, bytes, DurableWrite::Publish::NoReplace, error);
}

bool replace(const QString &path, const QByteArray &bytes, QString *error)
{
    return write(path, bytes, DurableWrite::Publish::Replace, error);
}

QString nameFor(const QDateTime &time)
{
    // 5 March 2024, 07:08:09.010 UTC becomes 20240305T070809.010Z.txt.
    return time.toUTC().toString(timeFormat) + suffix;
}

std::optional<QDateTime> timeOf(const QString &name)
{
    if (!name.endsWith(suffix) || name.startsWith(u'.'))
        return std::nullopt;
    QDateTime time = QDateTime::fromString(name.chopped(suffix.size()), timeFormat);
    if (!time.isValid())
        return std::nullopt;
    // The quoted Z is matched as plain text, so the digits were read as local time. This relabels
    // them as UTC without shifting them.
    time.setTimeSpec(Qt::UTC);
    return time;
}

QList<VersionFile> versionsIn(const QString &folder)
{
    QList<VersionFile> versions;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        // Files not named by a time, such as the note's path file, are skipped here.
        if (const std::optional<QDateTime> time = timeOf(entry.fileName()))
            versions.append({entry.filePath(), *time, entry.size()});
    }
    // Callers take the last element as the note's latest version, so this order matters.
    std::sort(versions.begin(), versions.end(),
              [](const VersionFile &a, const VersionFile &b) { return a.time < b.time; });
    return versions;
}

} // namespace HistoryFolder
