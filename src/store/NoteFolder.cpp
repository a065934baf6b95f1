// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFolder.h"

#include "store/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

// Holds the path of one folder and a version stamp for note files in it, and works out paths,
// safety and moves from these. Paths are first brought to one textual form, so that comparing them
// as strings means something. While a stamp in m_stamps matches the file, known() lets the note
// already held stand in for a read; dropping the stamp makes the file be read again. A move passes
// the files on as one list, and the path changes only once all of them have gone.
NoteFolder::NoteFolder(const QString &path)
    : m_path(standardFolder(path))
{
}

QString NoteFolder::defaultFolder()
{
    static const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Quillon/Notes");
    return folder;
}

QString NoteFolder::standardFolder(const QString &path)
{
    // The loop below takes off one "/.." a round: "/../../a" ends as "/a", while "/..a" stays, its
    // fourth character being no slash.
    QString standard = QDir::cleanPath(path);
    // cleanPath keeps ".." right below the root, where it stays at the root.
    while (standard.startsWith(QLatin1String("/..")) &&
           (standard.size() == 3 || standard.at(3) == u'/'))
        standard = standard.size() == 3 ? QStringLiteral("/") : standard.mid(3);
    return standard;
}

bool NoteFolder::isSafeFolder(const QString &path)
{
    if (!path.startsWith(u'/'))
        return false;
    const QString standard = standardFolder(path);
    // The closing slash keeps out the home folder itself and its namesakes: with "/home/a" as
    // home, "/home/ab" does not pass.
    const QString home = standardFolder(QDir::homePath()) + u'/';
    if (home != QLatin1String("//") && standard.startsWith(home))
        return true;
    static const QStringList mountRoots = {QStringLiteral("/media/"), QStringLiteral("/run/media/"),
                                           QStringLiteral("/mnt/"), QStringLiteral("/Volumes/")};
    return std::any_of(mountRoots.cbegin(), mountRoots.cend(),
                       [&](const QString &root) { return standard.startsWith(root); });
}

bool NoteFolder::chosenIsMissing() const
{
    // Symbolic links followed: a link to a drive that is not mounted leads nowhere.
    return m_path != QDir::cleanPath(defaultFolder()) && !QFileInfo::exists(m_path);
}

std::optional<NoteFiles::Stamp> NoteFolder::stampOf(const QString &path) const
{
    const auto found = m_stamps.constFind(path);
    return found == m_stamps.cend() ? std::nullopt : std::optional(*found);
}

void NoteFolder::remember(const QString &path, const NoteFiles::Stamp &stamp)
{
    m_stamps.insert(path, stamp);
}

void NoteFolder::forget(const QString &path)
{
    forgetStamp(path);
}

void NoteFolder::forgetStamp(const QString &path)
{
    // Only a path that had a version is noted, so unnamedWithoutVersion can check these few
    // instead of every held note.
    if (m_stamps.remove(path))
        m_forgotten.insert(path);
}

bool NoteFolder::rememberWritten(const QString &path, const QString &text, NoteFiles::Stamp *stamp)
{
    const std::optional<NoteFiles::Stamp> found =
        NoteFiles::readBack(path, TextBytes::encode(text));
    if (!found) {
        // An older stamp left here could still match the file and spare it a read it now needs.
        forgetStamp(path);
        return false;
    }
    m_stamps.insert(path, *found);
    if (stamp)
        *stamp = *found;
    return true;
}

void NoteFolder::prepare()
{
    // A folder the user chose is never made behind their back (it may be a drive that is not
    // mounted).
    if (m_path != QDir::cleanPath(defaultFolder()) || QFileInfo::exists(m_path))
        return;
    if (!QDir().mkpath(m_path)) {
        qCWarning(lcStore) << "cannot make the notes folder" << m_path; // the save says why
        return;
    }
    m_stamps.clear();
    // The paths are not listed one by one in m_forgotten, so this flag stands for them all and
    // makes oneChanged give up its short cut.
    m_forgotAll = true;
}

NoteFolder::EntryPath NoteFolder::pathOf(const std::string &name) const
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Decoding runs on the conversion to QString, so hasError() means something only after this
    // line.
    const QString decoded = decoder.decode(QByteArrayView(name.data(), qsizetype(name.size())));
    if (decoder.hasError())
        return {{}, QFile::encodeName(m_path) + '/' + QByteArray::fromStdString(name)};
    return {(m_path.endsWith(u'/') ? m_path : m_path + u'/') + decoded, {}};
}

std::optional<Note> NoteFolder::noteOf(const QString &path, const NoteFiles::ReadResult &read)
{
    if (!read.text)
        return std::nullopt;
    const QDateTime date = read.stamp->modified;
    return Note(path, *read.text, date, date, *read.text);
}

std::optional<Note> NoteFolder::known(const Held &held, const QString &path,
                                      const NoteFiles::Stamp &state) const
{
    const int at = held.index.value(path, -1);
    const auto stamp = m_stamps.constFind(path);
    if (at < 0 || stamp == m_stamps.cend() || !state.sameVersion(*stamp))
        return std::nullopt;
    const Note &was = held.notes.at(at);
    // Built from the disk text, not the text being edited, so the result equals what reading the
    // file would give.
    return Note(was.path, was.diskText, was.diskModified, was.diskModified, was.diskText);
}

NoteFolder::Destination NoteFolder::destinationOf(const QString &to) const
{
    const QString target = standardFolder(to);
    // Empty when the target does not exist; unchecked, two missing folders would compare as the
    // same one.
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    if (target == m_path ||
        (!canonicalTarget.isEmpty() && canonicalTarget == QFileInfo(m_path).canonicalFilePath()))
        return Destination::Same; // also the same folder reached through a symbolic link
    return isSafeFolder(to) ? Destination::Elsewhere : Destination::Unsafe;
}

bool NoteFolder::move(const QStringList &notePaths, const QString &to,
                      NoteFiles::MoveFailure *failure)
{
    // By their bytes: unreadable notes include names that are not valid UTF-8.
    QList<QByteArray> sources;
    // A path listed twice would fail on its second move, the file being gone, and undo the whole
    // move.
    QSet<QString> seen;
    for (const QString &path : notePaths) {
        if (!seen.contains(path)) {
            seen.insert(path);
            sources.append(QFile::encodeName(path));
        }
    }
    for (const QString &path : std::as_const(m_unreadable))
        sources.append(QFile::encodeName(path));
    sources += m_undecodable;
    const QString target = standardFolder(to);
    if (!NoteFiles::moveAllInto(sources, target, failure))
        return false;
    // For a new target, scanned() is now false, so refresh asks for a scan first.
    m_path = target;
    return true;
}
