// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/NoteIndexCache.h"
#include "store/VersionKeeper.h"

#include <QMutex>
#include <QSignalSpy>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

using namespace StoreTest;

namespace {

// Titles, previews and bodies far past the two lines the index keeps; one short note, one
// empty, one with CR LF breaks and one with line breaks beyond ASCII.
QList<std::pair<QString, QString>> sampleNotes()
{
    // Sixteen notes come out: twelve long ones, then short, empty, crlf and breaks. Other tests
    // lean on that mix: fourteen have more than two lines, and only those can be shortened by an
    // index start.
    QList<std::pair<QString, QString>> notes;
    for (int i = 0; i < 12; ++i) {
        QString text = QStringLiteral("# Ghi chú %1\n\nDòng xem trước %1\n").arg(i);
        for (int line = 0; line < 40; ++line)
            text += QStringLiteral("Thân bài %1 dòng %2 cà phê sữa đá\n").arg(i).arg(line);
        // Notes 0, 3, 6 and 9 get the rare word on their last line, far behind the title and
        // preview, so a search finds it there only once the body is read. crlf.md and breaks.md
        // carry the same word on their third line.
        if (i % 3 == 0)
            text += QStringLiteral("chỉ có ở cuối %1 mộtchữhiếm\n").arg(i);
        notes.append({QStringLiteral("note-%1.md").arg(i, 2, 10, QLatin1Char('0')), text});
    }
    notes.append({QStringLiteral("short.md"), QStringLiteral("Một dòng")});
    notes.append({QStringLiteral("empty.md"), QString()});
    notes.append({QStringLiteral("crlf.md"), QStringLiteral("A\r\nB\r\nmộtchữhiếm C\r\nD")});
    notes.append(
        {QStringLiteral("breaks.md"), QStringLiteral("Tiêu đề\u2028Xem\u2029mộtchữhiếm ở sau")});
    return notes;
}

// Files get fixed modification times one minute apart, from 1700000000 for note-00.md to
// 1700000900 for breaks.md, so no two notes tie on time and a later rewrite stands out by its
// current time.
QString makeFolder(const QString &name)
{
    const QString folder = TestEnvironment::instance().makeFolder(name);
    qint64 seconds = 1700000000;
    for (const auto &[file, text] : sampleNotes()) {
        writeText(folder + u'/' + file, text);
        setModified(folder + u'/' + file, seconds);
        seconds += 60;
    }
    return folder;
}

// Tells whether a file was replaced: a new file moved over the name has another inode. A missing
// file gives 0, so going from missing to written also counts as a change.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// When the cache names no file for the folder this is an empty path, which the existence check in
// startMatchesPlainLoad then rejects.
QString indexFile(const QString &folder)
{
    return NoteIndexCache::fileFor(folder).value_or(QString());
}

// A start from the index, which it then writes as the app does at quit.
void startAndQuit(const QString &folder)
{
    // The order matters: the store starts with its loading put off, takes what it can from the
    // index, reads the remaining bodies, and only then writes the index. On a fresh folder there
    // is no index yet, so this run makes the first one.
    NoteStore store(folder, NoteStore::Load::Later);
    store.loadStartingFromIndex();
    store.finishReading();
    store.saveIndex();
}

// Holds what a list row shows, without the body, so a store still reading can be compared with a
// fully loaded one. The defaulted equality lets QCOMPARE work on whole lists, order included.
struct Shown {
    QString path;
    QString title;
    QString preview;
    QDateTime modified;
    friend bool operator==(const Shown &, const Shown &) = default;
};

QList<Shown> rowsOf(const NoteStore &store)
{
    QList<Shown> rows;
    for (int i = 0; i < store.count(); ++i) {
        const NoteStore::Row row = store.row(i);
        rows.append({row.path, row.title, row.preview, row.modified});
    }
    return rows;
}

// Rewrites a note in place with text of the same size and puts its old modification time back:
// only the status-change time tells.
void rewriteKeepingTime(const QString &path, const QString &text)
{
    // The time has to be taken before the write, which sets a new one. Nanoseconds go back too,
    // since a stamp off by a fraction of a second would already give the change away.
    const timespec was = modifiedOf(path);
    writeText(path, text);
    setModified(path, was.tv_sec, was.tv_nsec);
}

// Both ú and ũ take two bytes in UTF-8, so the file size stays equal while the title differs. A
// text without "Ghi chú" comes back unchanged, so this suits the numbered notes, not short.md or
// empty.md.
QString sameSizeChange(const QString &text)
{
    QString changed = text;
    changed.replace(QStringLiteral("Ghi chú"), QStringLiteral("Ghi chũ")); // as many bytes
    return changed;
}

// What a keeper was told, from any thread.
class KeeperLog : public VersionKeeper {
public:
    // Texts reported here and in changedOutside go to one list. A test that expects a single entry
    // therefore also proves that the other call did not add a shortened or outdated text.
    void beforeReplace(const QString &, const QString &onDisk, const QByteArray *,
                       const QString &) override
    {
        const QMutexLocker lock(&m_mutex);
        m_replaced.append(onDisk);
    }
    void replacedOutside(const QList<Note> &, const QList<Note> &) override {}
    void changedOutside(const QString &, const QString &was) override
    {
        const QMutexLocker lock(&m_mutex);
        m_replaced.append(was);
    }
    void beforeTrash(const QString &, const QString &text) override
    {
        const QMutexLocker lock(&m_mutex);
        m_trashed.append(text);
    }
    void folderMoved(const QString &, const QString &) override {}

    QStringList replaced() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_replaced;
    }
    QStringList trashed() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_trashed;
    }

private:
    // Mutable because the const getters lock it as well; they return copies, so a caller can
    // compare them after the lock is released.
    mutable QMutex m_mutex;
    QStringList m_replaced;
    QStringList m_trashed;
};

} // namespace

class NoteStoreIndexStartTest : public QObject {
    Q_OBJECT

private slots:
    void init() { useVietnamese(); }
    void startMatchesPlainLoad_data();
    void startMatchesPlainLoad();
    void pendingNoteIsReadBeforeUse_data();
    void pendingNoteIsReadBeforeUse();
    void searchDuringReadIsTrueAndEndsPlain_data();
    void searchDuringReadIsTrueAndEndsPlain();
    void indexKeepsDiskTextNotTypedText();
};

void NoteStoreIndexStartTest::startMatchesPlainLoad_data()
{
    QTest::addColumn<QString>("situation");
    // Notes whose text the start took from the index (the rest were read at once).
    QTest::addColumn<int>("fromIndex");
    // Every situation but "added" that touches a note touches note-00.md, so one of the sixteen
    // can no longer come from the index. "added" leaves all sixteen usable and the new file is
    // read besides. A missing, damaged or emptied index gives nothing.
    const int all = int(sampleNotes().size());
    QTest::newRow("index as left") << "same" << all;
    QTest::newRow("index missing") << "missing" << 0;
    QTest::newRow("index damaged") << "damaged" << 0;
    QTest::newRow("index emptied") << "emptied" << 0;
    QTest::newRow("a note rewritten, new time") << "rewritten" << all - 1;
    QTest::newRow("same size and time, other text") << "same stamp" << all - 1;
    QTest::newRow("same size and time, replaced") << "replaced" << all - 1;
    QTest::newRow("a note deleted") << "deleted" << all - 1;
    QTest::newRow("a note added") << "added" << all;
    QTest::newRow("a note renamed") << "renamed" << all - 1;
}

void NoteStoreIndexStartTest::startMatchesPlainLoad()
{
    QFETCH(QString, situation);
    QFETCH(int, fromIndex);
    const QString folder = makeFolder(QStringLiteral("start"));
    startAndQuit(folder);
    QVERIFY(QFile::exists(indexFile(folder)));

    const QString first = folder + QStringLiteral("/note-00.md");
    const QString text = readText(first);
    if (situation == "missing") {
        QVERIFY(QFile::remove(indexFile(folder)));
    } else if (situation == "damaged") {
        QByteArray bytes = readBytes(indexFile(folder));
        // Flips a single bit in the middle and keeps the size, so the length of the file alone
        // cannot reveal the damage. The expected count of 0 means the whole index is then dropped,
        // not just one entry.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        writeBytes(indexFile(folder), bytes);
    } else if (situation == "emptied") {
        writeBytes(indexFile(folder), {});
    } else if (situation == "rewritten") {
        writeText(first, QStringLiteral("Đổi rồi\nhoàn toàn"));
    } else if (situation == "same stamp") {
        rewriteKeepingTime(first, sameSizeChange(text));
    } else if (situation == "replaced") {
        // Written beside the note so that the rename stays on one file system. With size and
        // modification time equal, the file's identity and status-change time are what differ.
        const QString other = folder + QStringLiteral("/.other");
        writeText(other, sameSizeChange(text));
        const timespec was = modifiedOf(first);
        setModified(other, was.tv_sec, was.tv_nsec);
        // std::rename replaces the existing note in one step, whereas QFile::rename refuses when
        // the target exists.
        QCOMPARE(
            std::rename(QFile::encodeName(other).constData(), QFile::encodeName(first).constData()),
            0);
    } else if (situation == "deleted") {
        QVERIFY(QFile::remove(first));
    } else if (situation == "added") {
        writeText(folder + QStringLiteral("/new.md"), QStringLiteral("Mới\nthêm"));
    } else if (situation == "renamed") {
        QVERIFY(QFile::rename(first, folder + QStringLiteral("/renamed.md")));
    }

    // The reference store is loaded in full after the change was made, so both stores look at the
    // same folder contents.
    NoteStore plain(folder);
    NoteStore started(folder, NoteStore::Load::Later);
    started.loadStartingFromIndex();
    // Before any body is read: the same rows, in the same order, and each text the start of
    // the file's own.
    QCOMPARE(rowsOf(started), rowsOf(plain));
    QCOMPARE(started.selectedID(), plain.selectedID());
    int shortened = 0;
    for (int i = 0; i < plain.count(); ++i) {
        const QString &early = started.notes().at(i).text;
        const QString &whole = plain.notes().at(i).text;
        QVERIFY2(whole.startsWith(early), qPrintable(plain.notes().at(i).path));
        shortened += early.size() < whole.size() ? 1 : 0;
    }
    const int longNotes = 12 + 2; // the notes with more than two lines
    // The touched note is a long one, and it is either read whole at once or gone, so it drops out
    // of the shortened count. "index as left" and "added" give 14, "rewritten" or "deleted" 13,
    // and an unusable index 0.
    const int changedLong = fromIndex == int(sampleNotes().size()) ? 0 : 1;
    QCOMPARE(shortened, fromIndex == 0 ? 0 : longNotes - changedLong);
    QCOMPARE(started.reading(), fromIndex > 0);

    // The spy must exist before QTRY_VERIFY runs the event loop, or the end of reading could go
    // unseen. A start that took nothing from the index was never reading, so it must send no
    // signal.
    QSignalSpy readingChanged(&started, &NoteStore::readingChanged);
    QTRY_VERIFY(!started.reading());
    QCOMPARE(readingChanged.count(), fromIndex > 0 ? 1 : 0);
    QCOMPARE(started.notes(), plain.notes());
    QCOMPARE(started.unreadable(), plain.unreadable());

    // Written again at quit only when it was not up to date; the next start then lists every
    // note from it.
    const ino_t inode = inodeOf(indexFile(folder));
    started.saveIndex();
    // A changed inode shows that the index was written anew. For "missing" the earlier value is 0,
    // so creating the file counts too; for "same" the old file has to stay in place.
    QCOMPARE(inodeOf(indexFile(folder)) != inode, situation != "same");
    NoteStore next(folder, NoteStore::Load::Later);
    next.loadStartingFromIndex();
    QCOMPARE(rowsOf(next), rowsOf(plain));
    for (int i = 0; i < plain.count(); ++i) {
        const QString &whole = plain.notes().at(i).text;
        // headLength gets the size and a way to fetch one character, and returns how much of the
        // text the index keeps. Comparing with exactly that prefix shows that the second start
        // used the saved index, even for the note that had changed.
        const qsizetype head =
            Note::headLength(whole.size(), [&](qsizetype at) { return whole[at]; });
        QCOMPARE(next.notes().at(i).text, whole.left(head));
    }
}

void NoteStoreIndexStartTest::pendingNoteIsReadBeforeUse_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("opened, typed, saved") << "open";
    QTest::newRow("replaced without opening") << "update";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("changed elsewhere, then opened") << "changed";
}

void NoteStoreIndexStartTest::pendingNoteIsReadBeforeUse()
{
    QFETCH(QString, use);
    const QString folder = makeFolder(QStringLiteral("pending"));
    startAndQuit(folder);
    // A long note is needed here: its listed text is only the start of the file, which the size
    // check below confirms before the note is used.
    const QString path = folder + QStringLiteral("/note-03.md");
    const QString whole = readText(path);

    auto keeper = std::make_shared<KeeperLog>();
    NoteStore store(folder, NoteStore::Load::Later);
    store.setVersionKeeper(keeper);
    store.loadStartingFromIndex();
    QVERIFY(store.reading());
    QVERIFY(store.notes().at(store.indexOf(path)).text.size() < whole.size());
    const qsizetype count = store.count();

    if (use == "delete") {
        // The keeper must be handed the full body although the store held only its start;
        // otherwise the deleted note would be kept without its end.
        store.deleteNote(path);
        QCOMPARE(keeper->trashed(), QStringList{whole});
        QCOMPARE(store.indexOf(path), -1);
        return;
    }
    // For "update" the store is never asked for the note first, so it has to fetch the old text
    // itself while saving. Comparing the disk with the shortened text would look like an outside
    // change and make a conflict copy.
    QString typed = whole + QStringLiteral("thêm chữ");
    if (use == "open") {
        const Note *opened = store.note(path);
        QVERIFY(opened);
        QCOMPARE(opened->text, whole);
        typed = opened->text + QStringLiteral("thêm chữ");
    }
    QString onDisk = whole;
    if (use == "changed") {
        // Before its body was read: the other program's text is what shows, never the old one.
        onDisk = QStringLiteral("Sửa ở nơi khác\ncả bài");
        writeText(path, onDisk);
        // Set up after the outside write and before the note is opened, so it counts just the
        // change found by opening. The signal may arrive later, hence the waiting compare.
        QSignalSpy rowChanged(&store, &NoteStore::noteChanged);
        const Note *opened = store.note(path);
        QVERIFY(opened);
        QCOMPARE(opened->text, onDisk);
        QCOMPARE(store.row(store.indexOf(path)).title, QStringLiteral("Sửa ở nơi khác"));
        QTRY_COMPARE(rowChanged.count(), 1);
        typed = onDisk + QStringLiteral(" và thêm");
    }
    store.update(path, typed);
    store.flush();
    QCOMPARE(readText(path), typed);
    QCOMPARE(store.count(), count); // no conflict copy
    QVERIFY(!store.message().has_value());
    // Waits because the keeper may be told from another thread. The one entry must be the full
    // text that the save replaced; in the "changed" case that is the other program's version, with
    // no entry for the shortened old one.
    QTRY_VERIFY(!keeper->replaced().isEmpty());
    QCOMPARE(keeper->replaced(), QStringList{onDisk});
}

void NoteStoreIndexStartTest::searchDuringReadIsTrueAndEndsPlain_data()
{
    QTest::addColumn<bool>("inThread");
    QTest::newRow("answered at once") << false;
    QTest::newRow("answered from the search thread") << true;
}

void NoteStoreIndexStartTest::searchDuringReadIsTrueAndEndsPlain()
{
    QFETCH(bool, inThread);
    // A limit of 0 sends the search to its thread, while 1 << 20 is large enough for these notes
    // to be answered at once. The guard restores the limit even when a failed check returns early,
    // so later tests are not affected.
    NoteStore::setInlineSearchLimit(inThread ? 0 : 1 << 20);
    const auto limit = qScopeGuard([] { NoteStore::setInlineSearchLimit(1 << 20); });
    const QString folder = makeFolder(QStringLiteral("search"));
    startAndQuit(folder);
    // Gives "motchuhiem", without accents, which has to match "mộtchữhiếm" in the notes. Six
    // sample notes hold that word, so the check for at least four keeps the comparisons below from
    // passing on an empty result.
    const QString query = QStringLiteral("mot chu hiem").remove(u' ');

    NoteStore plain(folder);
    const QList<int> final = plain.filteredRows(query);
    QVERIFY(final.size() >= 4);
    NoteStore started(folder, NoteStore::Load::Later);
    started.loadStartingFromIndex();
    QVERIFY(started.reading());
    QSignalSpy answers(&started, &NoteStore::searchFinished);
    started.requestSearch(query);
    // Taken before any event loop turn, so it reflects only the texts known from the index. Row
    // numbers can be compared with the plain store because both list the same notes in the same
    // order.
    const QList<int> early = started.filteredRows(query);
    QVERIFY(early.size() < final.size()); // the matches past the notes' starts are not known
    for (const int row : early)
        QVERIFY(final.contains(row));
    if (inThread) {
        // Every body read before the answer comes: that answer is still shown (it is a true
        // one), and a search after it completes it.
        started.finishReading();
        QTRY_VERIFY(answers.size() >= 2);
        QCOMPARE(answers.first().at(1).value<QList<int>>(), early);
    }

    QTRY_VERIFY(!started.reading());
    // Reading may end before the completing search does, so this waits for the last answer instead
    // of checking it right away.
    QTRY_VERIFY(!answers.isEmpty() && answers.last().at(1).value<QList<int>>() == final);
    // An answer given during reading may lack rows, but it must not contain one that the full
    // search would not give.
    for (const QList<QVariant> &answer : std::as_const(answers)) {
        QCOMPARE(answer.at(0).toString(), query);
        for (const int row : answer.at(1).value<QList<int>>())
            QVERIFY(final.contains(row));
    }
    QCOMPARE(started.filteredRows(query), final);
}

void NoteStoreIndexStartTest::indexKeepsDiskTextNotTypedText()
{
    const QString folder = makeFolder(QStringLiteral("kept"));
    const QString path = folder + QStringLiteral("/short.md");
    {
        NoteStore store(folder, NoteStore::Load::Later);
        store.loadStartingFromIndex();
        store.update(path, QStringLiteral("Đã lưu\ndòng hai"));
        store.flush();
        // The disk is read between the two updates, so text and stamp belong to the saved version.
        // Both are needed to build the expected entry.
        const NoteFiles::ReadResult read = NoteFiles::read(path);
        QVERIFY(read.text && read.stamp);
        store.update(path, QStringLiteral("Chưa lưu\nđang gõ")); // its timer has not fired
        // No event loop runs between the update and this call, so the typed text is in memory
        // only. An index holding "Chưa lưu" beside the stamp of the file with "Đã lưu" would show
        // the wrong title at the next start.
        store.saveIndex();

        const std::optional<NoteIndexCache> index = NoteIndexCache::load(folder);
        QVERIFY(index.has_value());
        QCOMPARE(index->entries().size(), size_t(sampleNotes().size()));
        const NoteIndexCache::Entry *entry = index->find("short.md");
        QVERIFY(entry);
        QCOMPARE(*entry, NoteIndexCache::Entry::of("short.md", *read.text, *read.stamp));
        // Asked while the store still exists and the second text is unsaved; the block's end
        // destroys the store.
        QVERIFY(store.keepUnsavedText());
    }
}

QUILLON_TEST_MAIN(NoteStoreIndexStartTest)
#include "NoteStoreIndexStartTest.moc"
