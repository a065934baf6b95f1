// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/FolderScan.h"
#include "store/Note.h"
#include "store/NoteFiles.h"
#include "store/NoteIndexCache.h"

#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;
using Entry = NoteIndexCache::Entry;
using Kind = FolderScan::Stamp::Kind;

namespace {

// The notes of one folder, each with a text that tells a title rule apart.
const QList<std::pair<QString, QString>> &sampleNotes()
{
    // The texts cover a heading, an empty note, CRLF line ends, decomposed accents with U+2028 and
    // U+2029 as line separators, heading marks with nothing after them, and a single line under an
    // upper-case suffix. Names and texts hold non-ASCII characters, so a byte count differs from a
    // character count.
    static const QList<std::pair<QString, QString>> notes = {
        {QStringLiteral("2026-01-02 10.00.00.md"),
         QStringLiteral("# Thời tiết Đà Nẵng\n\nNắng nhẹ, gió mùa.\nDòng ba")},
        {QStringLiteral("2026-01-03 11.00.00.md"), QString()},
        {QStringLiteral("2026-01-04 12.00.00.md"), QStringLiteral("A\r\nB\r\nC")},
        {QStringLiteral("2026-01-05 13.00.00.md"),
         QStringLiteral("Ca phe\u0300 sua\u0301\u2028preview line\u2029third")},
        {QStringLiteral("2026-01-06 14.00.00.md"), QStringLiteral("##\n\n   \nBody only")},
        {QStringLiteral("Tên có dấu.MD"), QStringLiteral("one line")},
    };
    return notes;
}

// The entries of every note in the folder, read as the store reads them.
std::vector<Entry> entriesOf(const QString &folder)
{
    // Text and stamp come from the same read, so an entry never pairs the text of one version with
    // the stamp of another. The result follows the order of sampleNotes().
    std::vector<Entry> entries;
    for (const auto &[name, text] : sampleNotes()) {
        const NoteFiles::ReadResult read = NoteFiles::read(folder + u'/' + name);
        // QVERIFY returns without a value, which does not compile in a function that returns a
        // vector, so a failed read ends the whole test program instead.
        if (!read.text || !read.stamp)
            qFatal("cannot read a test note");
        entries.push_back(Entry::of(name.toStdString(), *read.text, *read.stamp));
    }
    return entries;
}

QString makeNotes(const QString &name)
{
    const QString folder = TestEnvironment::instance().makeFolder(name);
    for (const auto &[file, text] : sampleNotes())
        writeText(folder + u'/' + file, text);
    return folder;
}

// A fresh list+stat of the folder, as a start does it.
std::vector<FolderScan::Entry> listAndStat(const QString &folder)
{
    // An output argument that listAndStat() needs; the tests here do not look at it.
    bool linked = false;
    return NoteIndexCache::listAndStat(FolderScan::Folder(folder), linked);
}

// Reads through the pointers, so the listing they point into must still be alive. The names are
// sorted because a directory listing has no fixed order, and the callers compare with a fixed
// list.
QStringList namesOf(const std::vector<const FolderScan::Entry *> &entries)
{
    QStringList names;
    for (const FolderScan::Entry *entry : entries)
        names.append(QString::fromStdString(entry->name));
    names.sort();
    return names;
}

// Uses lstat, so a link is reported by its own mode and not by that of its target. The mask keeps
// the permission bits together with setuid, setgid and sticky. A failed call gives 0, which
// matches neither 0700 nor 0600, so the comparisons in indexIsPrivate() fail.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Ends a changed body with a checksum that fits it, as eight little-endian bytes. Without this,
// decoding could refuse the damaged index for its checksum alone and the check for the damage
// itself would go untested.
QByteArray withChecksum(QByteArray body)
{
    const quint64 sum = qToLittleEndian(NoteIndexFormat::checksum(body));
    body.append(reinterpret_cast<const char *>(&sum), sizeof sum);
    return body;
}

// Points the cache at another folder for one test case.
class CacheHome {
public:
    // The old value is read in the initialiser, before the body overwrites the variable. The
    // destructor puts it back, also when a failed QVERIFY returns early from the test, so later
    // tests do not inherit the changed folder.
    explicit CacheHome(const QString &path)
        : m_old(qgetenv("XDG_CACHE_HOME"))
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path));
    }
    ~CacheHome() { qputenv("XDG_CACHE_HOME", m_old); }
    // A copy would restore the variable a second time, possibly while another object still needs
    // its own value.
    CacheHome(const CacheHome &) = delete;
    CacheHome &operator=(const CacheHome &) = delete;

private:
    QByteArray m_old;
};

} // namespace

class NoteIndexCacheTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }

    // Saves the index, loads it and compares it with Note objects built from the full texts: what
    // the index answers must equal what reading the file would have shown.
    void roundTripKeepsWhatTheListShows()
    {
        const QString folder = makeNotes(QStringLiteral("round"));
        const std::vector<Entry> saved = entriesOf(folder);
        QString error;
        QVERIFY2(NoteIndexCache::save(folder, saved, &error), qPrintable(error));

        const std::optional<NoteIndexCache> loaded = NoteIndexCache::load(folder);
        QVERIFY(loaded);
        // Comparing vectors depends on order, so the entries must come back in the order they were
        // saved as well as with equal contents.
        QCOMPARE(loaded->entries(), saved);
        for (const auto &[name, text] : sampleNotes()) {
            const Entry *entry = loaded->find(name.toStdString());
            QVERIFY(entry);
            const NoteFiles::Stamp stamp = *NoteFiles::stamp(folder + u'/' + name);
            // The title and preview of this note are worked out from the complete text,
            // independently of what the index stored.
            const Note note(folder + u'/' + name, text, stamp.modified);
            QCOMPARE(entry->title(), note.title());
            QCOMPARE(entry->preview(), note.preview());
            QCOMPARE(entry->modified(), stamp.modified);
            QCOMPARE(entry->size(), stamp.size);
        }
        // Nothing changed since: every note is answered, none must be read.
        const std::vector<FolderScan::Entry> listed = listAndStat(folder);
        // The stamps here are taken anew from the disk, not copied from the saved entries, so this
        // also shows that reading the notes did not alter what is compared.
        const NoteIndexCache::Answer answer = loaded->answer(listed);
        QCOMPARE(answer.answered.size(), sampleNotes().size());
        QVERIFY(answer.toRead.empty());
        // The same folder named another way shares the index; another folder has none.
        QVERIFY(NoteIndexCache::load(folder + QStringLiteral("/./../round/")));
        // The other folder holds the same names and texts, so a match by content would show up
        // here.
        QVERIFY(!NoteIndexCache::load(makeNotes(QStringLiteral("round-other"))));
    }

    void damagedIndexIsRejected_data()
    {
        QTest::addColumn<QString>("damage");
        for (const char *damage :
             {"empty", "magic only", "cut in the header", "cut in the first entry",
              "cut in the last entry", "checksum cut", "checksum flipped", "entry byte flipped",
              "another version", "another folder", "count too high", "count too low",
              "name longer than the file", "bytes after the entries", "another magic"})
            QTest::newRow(damage) << QString::fromLatin1(damage);
    }

    // Saves a good index, builds one damaged form of it and expects both decode() and load() to
    // refuse it. Most rows change the body and then renew the checksum, so that the refusal has to
    // come from the check the row is about.
    void damagedIndexIsRejected()
    {
        QFETCH(QString, damage);
        // The hash gives each row its own folder, and with it its own index file, without putting
        // the spaces of the row name into the path.
        const QString folder =
            makeNotes(QStringLiteral("damaged-") + QString::number(qHash(damage)));
        const std::vector<Entry> entries = entriesOf(folder);
        QVERIFY(NoteIndexCache::save(folder, entries));
        const QString file = *NoteIndexCache::fileFor(folder);
        const QByteArray good = readBytes(file);
        QVERIFY(NoteIndexCache::load(folder)); // undamaged, it loads
        // The last eight bytes are the checksum; the rows that renew it start from this body.
        const QByteArray body = good.left(good.size() - 8);
        // The offset where the path ends: eight bytes of magic, four of version, four more, then
        // the path in UTF-8 bytes. For a path of 20 bytes the header is 36 bytes, the entry count
        // stands at 36 and the first entry at 40. A change of the format must be followed here, or
        // the rows below damage the wrong bytes.
        const qsizetype header = 8 + 4 + 4 + NoteIndexCache::standardPath(folder).toUtf8().size();
        const qsizetype countAt = header;
        const qsizetype firstEntry = header + 4;

        QByteArray bad;
        // Nothing to do: bad is already empty.
        if (damage == u"empty") {
        } else if (damage == u"magic only") {
            bad = good.left(8);
        } else if (damage == u"cut in the header") {
            // Fourteen bytes hold the magic and the version and stop two bytes into the next
            // four-byte field.
            bad = good.left(14);
        } else if (damage == u"cut in the first entry") {
            // Keeps the four-byte name length and six bytes after it, too few for the first name,
            // which has 22 bytes. The checksum fits, so the reader has to notice the end of the
            // data itself.
            bad = withChecksum(body.left(firstEntry + 10));
        } else if (damage == u"cut in the last entry") {
            bad = withChecksum(body.left(body.size() - 5));
        } else if (damage == u"checksum cut") {
            bad = good.left(good.size() - 1);
        } else if (damage == u"checksum flipped") {
            bad = good;
            // Three bytes from the end lies within the eight checksum bytes. Flipping a bit with
            // XOR is sure to change the byte, whatever it was.
            bad[bad.size() - 3] = char(bad.at(bad.size() - 3) ^ 0x10);
        } else if (damage == u"entry byte flipped") {
            bad = good;
            // The checksum stays the old one here on purpose: it is what has to reveal the change.
            bad[firstEntry + 6] = char(bad.at(firstEntry + 6) ^ 0x01);
        } else if (damage == u"another version") {
            QByteArray changed = body;
            // Overwrites the four version bytes that follow the magic; the rest stays as the
            // current version wrote it.
            qToLittleEndian(quint32(NoteIndexFormat::version + 1), changed.data() + 8);
            bad = withChecksum(changed);
        } else if (damage == u"another folder") {
            // A well-formed index, but for another path. Put into this folder's file, it must be
            // refused because of the path it carries.
            bad = NoteIndexFormat::encode(folder + QStringLiteral("-elsewhere"), entries);
        } else if (damage == u"count too high" || damage == u"count too low") {
            QByteArray changed = body;
            // The six notes become 7 or 5. Adding -1 to the unsigned number wraps round to 5. With
            // 7 the reader runs out of data; with 5 the last entry is left over.
            const quint32 count = quint32(entries.size()) + (damage == u"count too high" ? 1 : -1);
            qToLittleEndian(count, changed.data() + countAt);
            bad = withChecksum(changed);
        } else if (damage == u"name longer than the file") {
            QByteArray changed = body;
            // Claims a name of 2147483647 bytes, the largest signed 32-bit number, so a length has
            // to be compared with what is left before it is used.
            qToLittleEndian(quint32(0x7fffffff), changed.data() + firstEntry);
            bad = withChecksum(changed);
        } else if (damage == u"bytes after the entries") {
            // The zeros go before the checksum and are covered by it, so the entries are complete
            // and the leftover bytes are the one thing wrong.
            bad = withChecksum(body + QByteArray(16, '\0'));
        } else if (damage == u"another magic") {
            QByteArray changed = body;
            changed[0] = 'X';
            bad = withChecksum(changed);
        }
        // Makes sure that the damage took effect; an unchanged index would rightly load.
        QVERIFY(bad != good);
        writeBytes(file, bad);
        // Checked on the bytes alone and then through the file, so a refusal by load() cannot be
        // due to finding no file.
        QVERIFY(!NoteIndexFormat::decode(bad, NoteIndexCache::standardPath(folder)));
        QVERIFY(!NoteIndexCache::load(folder));

        // A save afterwards makes it whole again.
        QVERIFY(NoteIndexCache::save(folder, entries));
        QVERIFY(NoteIndexCache::load(folder));
    }

    // Goes through the states of the index path in turn: nothing there, a folder, a link. Each
    // step relies on what the one before it left, so the order matters.
    void unreadableIndexIsRejected()
    {
        const QString folder = makeNotes(QStringLiteral("unreadable"));
        const QString file = *NoteIndexCache::fileFor(folder);
        QVERIFY(!NoteIndexCache::load(folder)); // never saved
        QVERIFY(QDir().mkpath(file));           // a folder where the file should be
        QVERIFY(!NoteIndexCache::load(folder));
        QVERIFY(!NoteIndexCache::save(folder, entriesOf(folder)));
        // The path must be free again before the link can be made there.
        QVERIFY(QDir(file).removeRecursively());
        QVERIFY(QFile::link(folder + QStringLiteral("/2026-01-02 10.00.00.md"), file));
        QVERIFY(!NoteIndexCache::load(folder)); // a link is never followed
    }

    void differingStampMustBeRead_data()
    {
        QTest::addColumn<QString>("field");
        for (const char *field : {"modified", "changed", "size", "inode", "device", "not a file",
                                  "missing", "not looked at", "name"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }

    // Two entries start with the same stamp and one of them is changed in a single respect. That
    // one has to be read while the other is still answered, which shows that a difference does not
    // throw away the whole index.
    void differingStampMustBeRead()
    {
        QFETCH(QString, field);
        FolderScan::Stamp state;
        state.kind = Kind::Regular;
        state.modifiedNs = 1'700'000'000'123'456'789;
        state.changedNs = 1'700'000'001'000'000'000;
        state.size = 1234;
        state.inode = 98765;
        state.device = 2049;
        const NoteIndexCache cache(
            std::vector<Entry>{{"kept.md", "Kept", state}, {"changed.md", "Old title", state}});

        FolderScan::Stamp now = state;
        std::string name = "changed.md";
        if (field == u"modified")
            now.modifiedNs += 1; // one nanosecond
        else if (field == u"changed")
            now.changedNs += 1;
        else if (field == u"size")
            now.size += 1;
        else if (field == u"inode")
            now.inode += 1;
        else if (field == u"device")
            now.device += 1;
        else if (field == u"not a file")
            now.kind = Kind::Other;
        else if (field == u"missing")
            now.kind = Kind::Missing;
        else if (field == u"not looked at")
            now = FolderScan::unknownStamp();
        else
            name = "Changed.md";
        const std::vector<FolderScan::Entry> listed = {{"kept.md", state}, {name, now}};
        const NoteIndexCache::Answer answer = cache.answer(listed);
        QCOMPARE(answer.toRead.size(), size_t(1));
        QCOMPARE(answer.toRead.front()->name, name);
        QCOMPARE(answer.answered.size(), size_t(1));
        // The head shows that the listed file was paired with its own entry and not with that of
        // its neighbour.
        QCOMPARE(answer.answered.front().second->head, QByteArray("Kept"));
    }

    // Another program rewrote a note while the app was closed, same size, old time put back:
    // the status-change time still tells.
    void rewriteWithOldTimeMustBeRead()
    {
        const QString folder = makeNotes(QStringLiteral("rewritten"));
        const QString path = folder + QStringLiteral("/2026-01-02 10.00.00.md");
        // Sets seconds and nanoseconds before the entries are made, so that the index holds
        // exactly the time that is put back after the rewrite.
        setModified(path, 1'700'000'000, 5);
        QVERIFY(NoteIndexCache::save(folder, entriesOf(folder)));
        const std::optional<NoteIndexCache> cache = NoteIndexCache::load(folder);
        QVERIFY(cache);

        QByteArray text = readBytes(path);
        // Byte 2 is the ASCII "T" after "# ", so one byte replaces one byte: the size stays the
        // same and the text remains valid UTF-8.
        text[2] = 'X';
        const qint64 savedChange = cache->find("2026-01-02 10.00.00.md")->state.changedNs;
        // Writes, puts the modification time back and tells whether the status-change time now
        // differs from the saved one. QTRY_VERIFY calls it again until it does, so each attempt
        // has to do the whole rewrite.
        const auto rewriteWithOldTime = [&] {
            writeBytes(path, text);
            setModified(path, 1'700'000'000, 5);
            return NoteFiles::stamp(path)->changedNs != savedChange;
        };
        // The file system's clock moves in ticks: a rewrite in the tick of the save is the same.
        QTRY_VERIFY(rewriteWithOldTime());
        // Modification time and size are as they were saved, so neither of them can be what gives
        // the rewrite away.
        QCOMPARE(NoteFiles::stamp(path)->modifiedNs, 1'700'000'000'000'000'005);
        QCOMPARE(NoteFiles::stamp(path)->size, qint64(text.size()));

        const std::vector<FolderScan::Entry> listed = listAndStat(folder);
        const NoteIndexCache::Answer answer = cache->answer(listed);
        QCOMPARE(namesOf(answer.toRead), QStringList{QStringLiteral("2026-01-02 10.00.00.md")});
        QCOMPARE(answer.answered.size(), sampleNotes().size() - 1);

        // A note added meanwhile is read too; one removed is simply not listed.
        writeText(folder + QStringLiteral("/new.md"), QStringLiteral("New"));
        QVERIFY(QFile::remove(folder + QStringLiteral("/Tên có dấu.MD")));
        const std::vector<FolderScan::Entry> later = listAndStat(folder);
        QCOMPARE(namesOf(cache->answer(later).toRead),
                 (QStringList{QStringLiteral("2026-01-02 10.00.00.md"), QStringLiteral("new.md")}));
        // Six files are listed: the rewritten and the new one must be read, which leaves four
        // answered, the six samples less the rewritten and the removed one.
        QCOMPARE(cache->answer(later).answered.size(), sampleNotes().size() - 2);
    }

    void indexIsPrivate()
    {
        const QString folder = makeNotes(QStringLiteral("private"));
        const QString cacheFolder = NoteIndexCache::cacheFolder();
        // The save has to create the folder itself, so its first mode is tested. This also clears
        // the indexes of earlier tests, which the check for a single remaining file below depends
        // on.
        QVERIFY(QDir(cacheFolder).removeRecursively());
        // With an empty mask the system takes no permission bits away, so private modes must come
        // from the save and not from the user's settings.
        const mode_t oldMask = ::umask(0);
        // The result is kept and checked later: a failing QVERIFY here would return before the
        // mask, which applies to the whole process, is restored.
        const bool saved = NoteIndexCache::save(folder, entriesOf(folder));
        ::umask(oldMask);
        QVERIFY(saved);
        const QString file = *NoteIndexCache::fileFor(folder);
        QCOMPARE(QFileInfo(file).absolutePath(), cacheFolder);
        QCOMPARE(modeOf(cacheFolder), mode_t(0700));
        QCOMPARE(modeOf(file), mode_t(0600));

        // Opened up by someone: the next save closes both again.
        QVERIFY(::chmod(QFile::encodeName(cacheFolder).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        QVERIFY(NoteIndexCache::save(folder, entriesOf(folder)));
        QCOMPARE(modeOf(cacheFolder), mode_t(0700));
        QCOMPARE(modeOf(file), mode_t(0600));
        QVERIFY(NoteIndexCache::load(folder));
        // No temporary file is left beside it.
        QCOMPARE(
            QDir(cacheFolder)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(file).fileName()});
    }

    // The cache folder itself is a link to another folder. The save must fail and leave the target
    // empty, hidden files included, instead of writing through the link.
    void cacheFolderIsLinkElsewhere()
    {
        const QString folder = makeNotes(QStringLiteral("linked-cache"));
        const QString home = TestEnvironment::instance().makeFolder(QStringLiteral("link-home"));
        const QString elsewhere = TestEnvironment::instance().makeFolder(QStringLiteral("other"));
        QVERIFY(QFile::link(elsewhere, home + QStringLiteral("/quillon")));
        const CacheHome cache(home);
        QVERIFY(!NoteIndexCache::save(folder, entriesOf(folder)));
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void cacheInsideNotesFolderIsRefused_data()
    {
        QTest::addColumn<QString>("cacheHome"); // relative to the notes folder; "@" a link to it
        QTest::newRow("a subfolder") << QStringLiteral(".cache");
        QTest::newRow("deeper, not made yet") << QStringLiteral("a/b/c");
        QTest::newRow("through a link") << QStringLiteral("@/.cache");
        QTest::newRow("the folder named another way") << QStringLiteral("sub/../.cache/./");
    }

    // The index must not end up among the notes. Each row names a cache place inside the notes
    // folder in a different way, and finding, saving and loading the index must all refuse it.
    void cacheInsideNotesFolderIsRefused()
    {
        QFETCH(QString, cacheHome);
        const QString folder =
            makeNotes(QStringLiteral("inside-") + QString::number(qHash(cacheHome)));
        // The link lies beside the notes folder, not in it, so it does not appear in the listings
        // compared below.
        const QString link = folder + QStringLiteral("-link");
        QVERIFY(QFile::link(folder, link));
        // "@/.cache" becomes "<folder>-link/.cache", which is the notes folder's ".cache" reached
        // through the link; the other rows are simply appended to the folder.
        const QString home =
            cacheHome.startsWith(u'@') ? link + cacheHome.mid(1) : folder + u'/' + cacheHome;
        // Taken before any call, to show at the end that a refused save did not leave even an
        // empty cache folder behind.
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const CacheHome cache(home);
        QString error;
        QVERIFY(!NoteIndexCache::fileFor(folder, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!NoteIndexCache::save(folder, entriesOf(folder)));
        // Here the notes folder goes by its link while the cache may go by the real path, so
        // comparing the two as plain text would miss that one contains the other.
        QVERIFY(!NoteIndexCache::save(link, entriesOf(folder))); // the notes folder by its link
        QVERIFY(!NoteIndexCache::load(folder));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
    }

    // A relative value would make the place depend on the working directory. The XDG rules have it
    // ignored, so the default under the home folder is used.
    void relativeCacheHomeIsIgnored()
    {
        const CacheHome cache(QStringLiteral("relative/cache"));
        QCOMPARE(NoteIndexCache::cacheFolder(),
                 QDir::homePath() + QStringLiteral("/.cache/quillon"));
    }
};

QUILLON_TEST_MAIN(NoteIndexCacheTest)
#include "NoteIndexCacheTest.moc"
