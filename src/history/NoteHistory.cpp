// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/NoteHistory.h"

#include "history/HistoryFolder.h"
#include "history/Log.h"
#include "store/DurableWrite.h"
#include "store/Note.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Keeps versions of notes on disk, each note in a folder with a random key, whose path file names
// the note. loadIndex reads the folders once, on first need; findEntry and entryFor look notes up
// in that index. keepLocked writes a version, then has the note thinned when due and the cap
// enforced. The index, the total size and what is remembered of each last version are shared, so
// the private methods expect m_lock to be held already.
const QString pathFileName = QStringLiteral("path");

// Only ever compared with the note's last version, together with the size: a cheap hash
// saves reading that version back at every save.
size_t hashOf(const QByteArray &bytes)
{
    // The hash lives only in memory, so it need not match the one from another run.
    return qHash(bytes, 0x51f3);
}

QString newKey()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

// Callers lower m_total only when this returns true, so a file that could not be removed still
// counts.
bool removeVersion(const QString &file)
{
    if (QFile::remove(file))
        return true;
    qCWarning(lcHistory) << "cannot remove the old version" << file;
    return false;
}

} // namespace

NoteHistory::NoteHistory(QString place, const QString &notesFolder, Clock clock)
    : m_place(QDir::cleanPath(place))
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTimeUtc(); })
{
    m_usable = !HistoryFolder::overlaps(m_place, notesFolder);
    if (!m_usable)
        qCWarning(lcHistory) << "no history is kept: its place" << m_place
                             << "overlaps the notes folder" << notesFolder;
}

bool NoteHistory::usable() const
{
    const std::lock_guard lock(m_lock);
    return m_usable;
}

void NoteHistory::setCapBytes(qint64 bytes)
{
    const std::lock_guard lock(m_lock);
    m_capBytes = bytes;
}

void NoteHistory::loadIndex() const
{
    if (m_indexed)
        return;
    // Set before the scan, so a missing or empty place is not scanned again at each call.
    m_indexed = true;
    const QFileInfoList folders = QDir(m_place).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        const std::optional<QByteArray> path =
            DurableWrite::readAll(QFile::encodeName(folder.filePath() + u'/' + pathFileName));
        if (!path)
            continue;
        Entry entry;
        entry.key = folder.fileName();
        entry.path = QString::fromUtf8(*path);
        for (const HistoryFolder::VersionFile &version :
             HistoryFolder::versionsIn(folder.filePath()))
            m_total += version.size;
        m_keys.insert(entry.path, entry.key);
        m_entries.insert(entry.key, entry);
    }
}

// The pointer leads into m_entries and holds only until an entry is inserted or removed there.
NoteHistory::Entry *NoteHistory::findEntry(const QString &path) const
{
    loadIndex();
    const auto key = m_keys.constFind(path);
    if (key == m_keys.cend())
        return nullptr;
    const auto entry = m_entries.find(*key);
    return entry == m_entries.end() ? nullptr : &*entry;
}

NoteHistory::Entry &NoteHistory::entryFor(const QString &path)
{
    if (Entry *entry = findEntry(path))
        return *entry;
    Entry entry;
    // The key must be free on disk as well as in the index, since loadIndex leaves out folders
    // whose path file it cannot read.
    do {
        entry.key = newKey();
    } while (m_entries.contains(entry.key) || QFileInfo::exists(m_place + u'/' + entry.key));
    entry.path = path;
    entry.looked = true; // a new folder: no versions yet
    m_keys.insert(path, entry.key);
    return *m_entries.insert(entry.key, entry);
}

void NoteHistory::lookAtLast(Entry &entry) const
{
    if (entry.looked)
        return;
    entry.looked = true;
    entry.last.reset();
    entry.lastHash = 0;
    entry.lastSize = -1;
    const QList<HistoryFolder::VersionFile> versions = HistoryFolder::versionsIn(folderOf(entry));
    if (versions.isEmpty())
        return;
    entry.last = versions.constLast().time;
    // If the last version cannot be read, lastSize stays -1, which no text's size equals, so the
    // next text is written rather than taken for a repeat.
    if (const std::optional<QByteArray> bytes =
            DurableWrite::readAll(QFile::encodeName(versions.constLast().path))) {
        entry.lastHash = hashOf(*bytes);
        entry.lastSize = bytes->size();
    }
}

bool NoteHistory::writePathFile(const Entry &entry)
{
    QString error;
    if (HistoryFolder::replace(folderOf(entry) + u'/' + pathFileName, entry.path.toUtf8(), &error))
        return true;
    qCWarning(lcHistory) << "cannot say which note" << folderOf(entry) << "holds:" << error;
    return false;
}

bool NoteHistory::makeFolderOf(const Entry &entry)
{
    const QString folder = folderOf(entry);
    // The folder may have been removed since this process made it, so its presence is checked each
    // time.
    if (m_made.contains(folder) && QFileInfo::exists(folder))
        return true;
    const bool fresh = !QFileInfo::exists(folder);
    QString error;
    // The place comes first so that it gets the private mode too, instead of merely being created
    // as a parent of the note's folder.
    if (!HistoryFolder::makePrivate(m_place, &error) ||
        !HistoryFolder::makePrivate(folder, &error)) {
        qCWarning(lcHistory) << "cannot keep a version:" << error;
        return false;
    }
    if (fresh && !writePathFile(entry))
        return false;
    m_made.insert(folder);
    return true;
}

bool NoteHistory::keepLocked(Entry &entry, const QString &text, const QByteArray *utf8)
{
    if (!m_usable || text.isEmpty())
        return false;
    lookAtLast(entry);
    const QByteArray bytes = utf8 ? *utf8 : text.toUtf8();
    const size_t hash = hashOf(bytes);
    // Only the last version is compared: texts A, B, A give three versions.
    if (entry.last && hash == entry.lastHash && bytes.size() == entry.lastSize)
        return false; // never the same text twice in a row
    const QString folder = folderOf(entry);
    QString error;
    if (!makeFolderOf(entry))
        return false;
    // Named by its time; a name taken in the same millisecond moves on to the next one.
    QDateTime time = m_clock().toUTC();
    // Keeps times rising even when the clock steps back: with the last version at 12:00:00.500 and
    // a clock at 12:00:00.200, the new one is named 12:00:00.501.
    if (entry.last && time <= *entry.last)
        time = entry.last->addMSecs(1);
    for (int attempt = 0;; ++attempt, time = time.addMSecs(1)) {
        if (HistoryFolder::writeNew(folder + u'/' + HistoryFolder::nameFor(time), bytes, &error))
            break;
        // When no file has that name, the write failed for another reason and a later name would
        // not help. At most 101 names are tried, attempts 0 to 100.
        if (attempt == 100 || !QFileInfo::exists(folder + u'/' + HistoryFolder::nameFor(time))) {
            qCWarning(lcHistory) << "cannot keep a version:" << error;
            return false;
        }
    }
    // Updated only after the write succeeded, so a failed one leaves the same text free to be
    // tried again.
    entry.last = time;
    entry.lastHash = hash;
    entry.lastSize = bytes.size();
    m_total += bytes.size();
    // Thinning goes by the hour: looking more often than that would find nothing new to drop.
    if (!entry.thinned.isValid() || entry.thinned.msecsTo(time) >= VersionRules::hourMs)
        thin(entry);
    // thin may have removed entry from m_entries, so the reference must not be used from here on.
    enforceCap();
    return true;
}

void NoteHistory::thin(Entry &entry)
{
    const QList<HistoryFolder::VersionFile> versions = HistoryFolder::versionsIn(folderOf(entry));
    QList<QDateTime> times;
    for (const HistoryFolder::VersionFile &version : versions)
        times.append(version.time);
    entry.thinned = m_clock();
    const QList<QDateTime> out = VersionRules::thinnedOut(times, entry.thinned);
    qsizetype left = versions.size();
    for (const HistoryFolder::VersionFile &version : versions) {
        if (out.contains(version.time) && removeVersion(version.path)) {
            m_total -= version.size;
            --left;
            // When the last version itself goes, lookAtLast has to read the folder again before
            // the next comparison.
            entry.looked = entry.looked && version.time != entry.last;
        }
    }
    // A list that was empty from the start does not count: that entry may be new, with its first
    // version still to come.
    if (left == 0 && !versions.isEmpty()) {
        // Nothing kept of the note any more: its folder goes too.
        QDir(folderOf(entry)).removeRecursively();
        m_keys.remove(entry.path);
        m_entries.remove(entry.key);
    }
}

void NoteHistory::enforceCap()
{
    if (m_total <= m_capBytes)
        return;
    struct Kept {
        HistoryFolder::VersionFile file;
        QString key;
    };
    QList<Kept> all;
    for (const Entry &entry : std::as_const(m_entries)) {
        for (const HistoryFolder::VersionFile &file : HistoryFolder::versionsIn(folderOf(entry)))
            all.append({file, entry.key});
    }
    // Age is compared across notes, so one note's old versions go before another's recent ones.
    // With a cap of 100, a total of 130 and oldest files of 20 each, two go and 90 remains.
    std::sort(all.begin(), all.end(),
              [](const Kept &a, const Kept &b) { return a.file.time < b.file.time; });
    QSet<QString> touched;
    for (const Kept &kept : std::as_const(all)) {
        if (m_total <= m_capBytes)
            break;
        if (removeVersion(kept.file.path)) {
            m_total -= kept.file.size;
            touched.insert(kept.key);
        }
    }
    // Entries are settled after the removals, once per note, however many versions it lost.
    for (const QString &key : std::as_const(touched)) {
        const auto entry = m_entries.find(key);
        if (entry == m_entries.end())
            continue;
        // The removed versions may include the last one, so what was remembered of it is no longer
        // relied on.
        entry->looked = false;
        if (HistoryFolder::versionsIn(folderOf(*entry)).isEmpty()) {
            QDir(folderOf(*entry)).removeRecursively();
            m_keys.remove(entry->path);
            m_entries.erase(entry);
        }
    }
}

// The mutex is not recursive: code that already holds it must call keepLocked, not this.
bool NoteHistory::keep(const QString &path, const QString &text)
{
    const std::lock_guard lock(m_lock);
    return keepLocked(entryFor(path), text);
}
