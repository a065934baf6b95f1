// SPDX-License-Identifier: GPL-3.0-or-later
// What the history tells (versions, deleted notes) and what the store tells it.
#include "history/NoteHistory.h"

#include "history/HistoryFolder.h"
#include "history/Log.h"
#include "store/DurableWrite.h"
#include "store/Note.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Answers questions about kept versions and takes in what happens to notes: moves, saves, outside
// changes and removals. Listings go through the index to the folders and read the files there at
// each call. Moves change the index and the path files, while the other events pass the text about
// to be lost on to be kept. Methods that use the index directly take m_lock once and then call
// only helpers that expect it held; beforeTrash and changedOutside leave the locking to keep.
constexpr qsizetype firstLineBytes = 512;
constexpr qsizetype firstLineLength = 80;

QString firstLineOf(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // The limit keeps listing long notes cheap. 80 UTF-16 units need at most 240 bytes of UTF-8,
    // so a character cut at byte 512 normally lies past the part shown.
    const QString start = QString::fromUtf8(in.read(firstLineBytes));
    const QStringList lines = start.split(u'\n');
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed.left(firstLineLength);
    }
    return {};
}

NoteHistory::Version versionOf(const HistoryFolder::VersionFile &file)
{
    return {file.path, file.time, file.size, firstLineOf(file.path)};
}

} // namespace

QList<NoteHistory::Version> NoteHistory::versions(const QString &path) const
{
    const std::lock_guard lock(m_lock);
    QList<Version> found;
    const Entry *entry = findEntry(path);
    if (!entry)
        return found;
    const QList<HistoryFolder::VersionFile> files = HistoryFolder::versionsIn(folderOf(*entry));
    for (auto file = files.crbegin(); file != files.crend(); ++file)
        found.append(versionOf(*file));
    return found;
}

std::optional<QString> NoteHistory::read(const Version &version)
{
    const std::optional<QByteArray> bytes = DurableWrite::readAll(QFile::encodeName(version.file));
    if (!bytes)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the file an error, instead of holding it
    // back for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QList<NoteHistory::Deleted> NoteHistory::recentlyDeleted(const QString &folder) const
{
    const std::lock_guard lock(m_lock);
    loadIndex();
    const QString prefix = QDir::cleanPath(folder) + u'/';
    QList<Deleted> gone;
    for (const Entry &entry : std::as_const(m_entries)) {
        // Only notes directly in folder count: for /n, /n/a.md does and /n/sub/b.md does not. The
        // m_keys test leaves out an entry whose path now leads to another key, so a path is listed
        // at most once.
        if (!entry.path.startsWith(prefix) || entry.path.indexOf(u'/', prefix.size()) >= 0 ||
            QFileInfo::exists(entry.path) || m_keys.value(entry.path) != entry.key)
            continue;
        const QList<HistoryFolder::VersionFile> files = HistoryFolder::versionsIn(folderOf(entry));
        if (!files.isEmpty())
            gone.append({entry.path, versionOf(files.constLast())});
    }
    std::sort(gone.begin(), gone.end(),
              [](const Deleted &a, const Deleted &b) { return a.last.time > b.last.time; });
    return gone;
}

void NoteHistory::moved(const QString &from, const QString &to)
{
    const std::lock_guard lock(m_lock);
    Entry *entry = findEntry(from);
    if (!entry || from == to)
        return;
    // The key and so the version folder stay as they are; only the path leading to them changes.
    // Changing m_keys does not disturb entry, which points into m_entries.
    m_keys.remove(from);
    entry->path = to;
    m_keys.insert(to, entry->key); // an older history at that name is only listed as deleted
    writePathFile(*entry);
}

void NoteHistory::folderMoved(const QString &from, const QString &to)
{
    const std::lock_guard lock(m_lock);
    loadIndex();
    if (HistoryFolder::overlaps(m_place, to)) {
        qCWarning(lcHistory) << "no history is kept: its place" << m_place
                             << "overlaps the notes folder" << to;
        // Nothing turns this on again later. The paths below are still updated, so versions
        // already kept can be found under the new folder.
        m_usable = false;
    }
    const QString prefix = QDir::cleanPath(from) + u'/';
    const QString target = QDir::cleanPath(to) + u'/';
    // Rebuilt from every entry, so the old paths drop out. Moving /a to /b turns /a/x.md into
    // /b/x.md and leaves /a/s/y.md alone.
    QHash<QString, QString> keys;
    for (Entry &entry : m_entries) {
        if (entry.path.startsWith(prefix) && entry.path.indexOf(u'/', prefix.size()) < 0) {
            entry.path = target + entry.path.mid(prefix.size());
            writePathFile(entry);
        }
        keys.insert(entry.path, entry.key);
    }
    m_keys = keys;
}

void NoteHistory::thinAll()
{
    const std::lock_guard lock(m_lock);
    loadIndex();
    // Works from a copy of the keys, because thin can remove entries, which would upset a loop
    // over m_entries itself.
    const QStringList keys = m_entries.keys();
    for (const QString &key : keys) {
        const auto entry = m_entries.find(key);
        if (entry != m_entries.end())
            thin(*entry);
    }
    enforceCap();
}

qint64 NoteHistory::totalBytes() const
{
    const std::lock_guard lock(m_lock);
    loadIndex();
    return m_total;
}

void NoteHistory::beforeReplace(const QString &path, const QString &onDisk,
                                const QByteArray *onDiskUtf8, const QString &replacing)
{
    const std::lock_guard lock(m_lock);
    if (!m_usable)
        return;
    Entry &entry = entryFor(path);
    lookAtLast(entry);
    // With a last version 4 minutes old, only a large change gets a new one; from 5 minutes on,
    // any differing text that is not empty does.
    const std::optional<qint64> since =
        entry.last ? std::optional(entry.last->msecsTo(m_clock())) : std::nullopt;
    // The version holds the text being replaced, not the new one. Passing on its bytes saves
    // encoding it again.
    if (VersionRules::worthKeeping(onDisk, replacing, since))
        keepLocked(entry, onDisk, onDiskUtf8);
}

void NoteHistory::replacedOutside(const QList<Note> &before, const QList<Note> &after)
{
    // A load keeps the text of every note it did not read again: the same string, compared by
    // its data alone, so that looking over many notes costs no pass over their text.
    const auto same = [](const QString &a, const QString &b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    };
    QHash<QString, const Note *> loaded;
    loaded.reserve(after.size());
    for (const Note &note : after)
        loaded.insert(note.path, &note);
    QList<const Note *> changed;
    // A note missing from after counts as changed, so the text of a file that has gone is kept
    // too.
    for (const Note &note : before) {
        const Note *now = loaded.value(note.path);
        if (!note.diskText.isEmpty() && (!now || !same(now->diskText, note.diskText)))
            changed.append(&note);
    }
    if (changed.isEmpty())
        return;
    // Taken only after the comparison, so other threads are not held up while many notes are
    // looked over.
    const std::lock_guard lock(m_lock);
    if (!m_usable)
        return;
    // The entry is looked up afresh for each note, since keeping one version can remove other
    // entries.
    for (const Note *note : std::as_const(changed))
        keepLocked(entryFor(note->path), note->diskText);
}

// worthKeeping is not asked here: even a small change made just after the last version is kept.
void NoteHistory::beforeTrash(const QString &path, const QString &text)
{
    keep(path, text);
}

void NoteHistory::changedOutside(const QString &path, const QString &was)
{
    keep(path, was);
}
