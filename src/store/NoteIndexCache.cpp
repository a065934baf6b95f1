// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteIndexCache.h"

#include "lang/SystemErrorText.h"
#include "store/DurableWrite.h"
#include "store/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps a saved index of note summaries for a notes folder and tells which of them still match the
// files on disk. On the way out, entriesOf picks the notes with a regular file's stamp, and save
// encodes them and replaces the file that fileFor names. On the way in, load decodes that file,
// and answer splits a listing into entries the index knows in the same version and entries to
// read. That listing must have been looked at first, by listAndStat or lookAtAll.
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

// The path with every existing part's symbolic links resolved; the missing rest kept as given.
QString resolved(const QString &path)
{
    // Climbs to the nearest existing parent, resolves that, and puts the missing names back on the
    // way down: with ~/.cache a link to /data/c and no quillon in it, ~/.cache/quillon becomes
    // /data/c/quillon. The root is its own parent, which ends the recursion.
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath())
        return parent;
    return QDir::cleanPath(resolved(parent) + u'/' + info.fileName());
}

bool isInside(const QString &path, const QString &folder)
{
    // The added slash keeps /a/notes2 from counting as inside /a/notes. The root is tested apart,
    // since a slash added to it would give a double one.
    return path == folder || folder == QStringLiteral("/") || path.startsWith(folder + u'/');
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Makes the cache folder when missing and keeps it the user's own, closed to everyone else. A
// link, or anything not a folder of this user, at its place is refused.
bool makePrivateFolder(const QString &folder, QString *error)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), folderMode) != 0 && errno != EEXIST)
        return fail(error, systemErrorText(errno));
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(path.constData(), &info) != 0)
        return fail(error, systemErrorText(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return fail(error, systemErrorText(ENOTDIR));
    // The umask may have cut the mode given to mkdir, and a folder that was already there may have
    // any mode.
    if ((info.st_mode & 07777) != folderMode && ::chmod(path.constData(), folderMode) != 0)
        return fail(error, systemErrorText(errno));
    return true;
}

} // namespace

NoteIndexCache::NoteIndexCache(std::vector<Entry> entries)
    : m_entries(std::move(entries))
{
    // The keys are views of the names inside m_entries, so that vector must not change after this.
    // Moving the index keeps the vector's buffer, and with it the keys and pointers. Of two
    // entries with one name, emplace keeps the first.
    m_byName.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        m_byName.emplace(entry.name, &entry);
}

QString NoteIndexCache::cacheFolder()
{
    const QString home = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString base =
        QDir::isAbsolutePath(home) ? home : QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(base + QStringLiteral("/quillon"));
}

QString NoteIndexCache::standardPath(const QString &notesFolder)
{
    return QDir::cleanPath(QFileInfo(notesFolder).absoluteFilePath());
}

std::optional<QString> NoteIndexCache::fileFor(const QString &notesFolder, QString *error)
{
    const QString folder = cacheFolder();
    // Both sides are resolved, so that a link on either path does not hide that the cache lies
    // within the notes.
    if (isInside(resolved(folder), resolved(standardPath(notesFolder)))) {
        fail(error, QStringLiteral("the cache folder %1 is inside the notes folder").arg(folder));
        return std::nullopt;
    }
    // The hash is of the unresolved path, so one folder reached by two paths has two index files.
    // Its first 32 hex digits are 128 bits; decode also compares the stored path, so an index of
    // another folder is refused.
    const QByteArray hash =
        QCryptographicHash::hash(standardPath(notesFolder).toUtf8(), QCryptographicHash::Sha256);
    return folder + u'/' + QString::fromLatin1(hash.toHex().left(32)) + QStringLiteral(".index");
}

bool NoteIndexCache::save(const QString &notesFolder, const std::vector<Entry> &entries,
                          QString *error)
{
    const std::optional<QString> file = fileFor(notesFolder, error);
    if (!file || !makePrivateFolder(cacheFolder(), error))
        return false;
    const QByteArray path = QFile::encodeName(*file);
    // Only a file of ours is replaced. It passes its permissions on: one of any other mode is
    // closed first.
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return fail(error, systemErrorText(EEXIST));
        if ((info.st_mode & 07777) != fileMode && ::chmod(path.constData(), fileMode) != 0)
            return fail(error, systemErrorText(errno));
    }
    // The path is stored in its standard form because load gives decode the same form to compare
    // with.
    const DurableWrite::Result written = DurableWrite::write(
        path, NoteIndexFormat::encode(standardPath(notesFolder), entries),
        DurableWrite::Publish::Replace, [](const QByteArray &) { return true; }, fileMode);
    if (written.outcome != DurableWrite::Outcome::Written)
        return fail(error, written.error);
    return true;
}

std::vector<NoteIndexCache::Entry>
NoteIndexCache::entriesOf(const QString &notesFolder, const QList<Note> &notes,
                          const QHash<QString, NoteFiles::Stamp> &stamps)
{
    const QString prefix = notesFolder.endsWith(u'/') ? notesFolder : notesFolder + u'/';
    std::vector<Entry> entries;
    entries.reserve(size_t(notes.size()));
    for (const Note &note : notes) {
        const auto stamp = stamps.constFind(note.path);
        // Names are kept relative to the folder: /n/a.md under the prefix /n/ becomes a.md. A note
        // outside it has no such name and is skipped.
        if (stamp == stamps.cend() || stamp->kind != NoteFiles::Stamp::Kind::Regular ||
            !note.path.startsWith(prefix))
            continue;
        entries.push_back(Entry::of(QFile::encodeName(note.path.mid(prefix.size())).toStdString(),
                                    note.diskText, *stamp));
    }
    return entries;
}

std::optional<NoteIndexCache> NoteIndexCache::load(const QString &notesFolder)
{
    const std::optional<QString> file = fileFor(notesFolder);
    if (!file)
        return std::nullopt;
    // O_NOFOLLOW makes the open fail when the index itself is a link. fstat then looks at the
    // opened file, so what is checked is what is read, even if the name is replaced meanwhile.
    const int fd = ::open(QFile::encodeName(*file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        bytes = DurableWrite::readRest(fd, qsizetype(info.st_size));
    ::close(fd);
    if (!bytes)
        return std::nullopt;
    std::optional<std::vector<Entry>> entries =
        NoteIndexFormat::decode(*bytes, standardPath(notesFolder));
    if (!entries) {
        qCInfo(lcStore) << "the note index" << *file << "is unusable; it will be made again";
        return std::nullopt;
    }
    return NoteIndexCache(std::move(*entries));
}

const NoteIndexCache::Entry *NoteIndexCache::find(std::string_view name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

NoteIndexCache::Answer NoteIndexCache::answer(const std::vector<FolderScan::Entry> &listed) const
{
    // The answer points into both the listing and this index, so both must outlive it.
    Answer answer;
    answer.answered.reserve(listed.size());
    for (const FolderScan::Entry &entry : listed) {
        const Entry *known = find(entry.name);
        if (known && known->state.sameVersion(entry.state))
            answer.answered.emplace_back(&entry, known);
        else
            answer.toRead.push_back(&entry);
    }
    return answer;
}

std::vector<FolderScan::Entry> NoteIndexCache::listAndStat(const FolderScan::Folder &folder,
                                                           bool &linked)
{
    const FolderScan::Scan scan = folder.scan({});
    std::vector<FolderScan::Entry> entries = scan.all();
    linked = scan.linked;
    lookAtAll(folder, entries, linked);
    return entries;
}

void NoteIndexCache::lookAtAll(const FolderScan::Folder &folder,
                               std::vector<FolderScan::Entry> &entries, bool &linked)
{
    for (FolderScan::Entry &entry : entries) {
        // Entries whose state the scan already filled in are not looked at again.
        if (entry.state.kind == NoteFiles::Stamp::Kind::Unknown)
            entry.state = folder.stateOf(entry.name, linked);
    }
}
