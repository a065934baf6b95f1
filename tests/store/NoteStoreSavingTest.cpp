// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/NoteFiles.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace StoreTest;

// Follows an edit from memory to disk and checks when, how often and with what result it is
// written. An update changes the note in memory at once and leaves a pending save, which a delayed
// worker write or a call to flush carries out. Tests compare the shared write counter before and
// after, then keep the event loop running to catch a late extra write. The failure tests put an
// obstacle in the way, check that the text survives in memory, remove the obstacle and flush
// again. The store and its folder come from the fixture base, and the store is destroyed after
// each test.
class NoteStoreSavingTest : public QObject, private OneNoteFolder {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    // Ends any save still waiting, so that it cannot write or raise the counter during the next
    // test.
    void cleanup() { m_store.reset(); }

    void unchangedTextSchedulesNothing()
    {
        openWith("note.md", "same");
        // A full copy, so the later comparison also proves that an update with equal text leaves
        // the modified time alone.
        const Note before = m_store->notes().first();
        QSignalSpy changed(m_store.get(), &NoteStore::noteChanged);
        m_store->update(filePath("note.md"), "same");
        // A path the store does not know is ignored: no note is added and no save is scheduled.
        m_store->update(filePath("unknown.md"), "x");
        QCOMPARE(m_store->pendingCount(), 0);
        QCOMPARE(m_store->notes().first(), before);
        QCOMPARE(changed.count(), 0);
    }

    void burstMakesOneWrite()
    {
        openWith("note.md", "start");
        // The counter is static and keeps its value between tests, so just the difference from
        // here means anything.
        const quint64 writes = NoteFiles::writeCount();
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QSignalSpy saved(m_store.get(), &NoteStore::saveFinished);
        // No event loop runs between these calls, so no timer can fire before the checks below.
        for (int i = 1; i <= 10; ++i)
            m_store->update(filePath("note.md"), QStringLiteral("text %1").arg(i));
        QCOMPARE(m_store->notes().first().text, QStringLiteral("text 10"));
        QVERIFY(m_store->notes().first().modified >= before);
        QCOMPARE(readText(filePath("note.md")), QStringLiteral("start")); // not before the delay
        // Pending saves are counted per note, not per edit: ten updates of one note make one.
        QCOMPARE(m_store->pendingCount(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000); // written on a worker, then applied
        QCOMPARE(readText(filePath("note.md")), QStringLiteral("text 10"));
        QCOMPARE(NoteFiles::writeCount(), writes + 1);
        QCOMPARE(m_store->pendingCount(), 0);
        const Note &note = m_store->notes().first();
        // Once the save is applied, the note's record of the disk must match the file, in text and
        // in time. Otherwise a later reload could take the store's own write for a change from
        // outside.
        QCOMPARE(note.diskText, QStringLiteral("text 10"));
        QCOMPARE(note.diskModified, NoteFiles::stamp(filePath("note.md"))->modified);
        // Leaves time for a second save to show itself, had one of the ten updates scheduled its
        // own.
        QTest::qWait(800);
        QCOMPARE(NoteFiles::writeCount(), writes + 1);
    }

    void twoNotesTwoWrites()
    {
        openWith("a.md", "a");
        writeText(filePath("b.md"), "b");
        // The second file was written behind the store's back. Without this reload its path would
        // be unknown and its update ignored.
        m_store->reload();
        const quint64 writes = NoteFiles::writeCount();
        m_store->update(filePath("a.md"), "a2");
        m_store->update(filePath("b.md"), "b2");
        QCOMPARE(m_store->pendingCount(), 2);
        // The joined text matches when both files are written; "a2b", with one save done, keeps
        // the wait going.
        QTRY_COMPARE_WITH_TIMEOUT(readText(filePath("a.md")) + readText(filePath("b.md")),
                                  QStringLiteral("a2b2"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(NoteFiles::writeCount(), writes + 2, 10000);
        QTest::qWait(800);
        QCOMPARE(NoteFiles::writeCount(), writes + 2);
    }

    void flushWritesAtOnce()
    {
        openWith("note.md", "start");
        const quint64 writes = NoteFiles::writeCount();
        m_store->update(filePath("note.md"), "now");
        m_store->flush();
        QCOMPARE(readText(filePath("note.md")), QStringLiteral("now"));
        QCOMPARE(m_store->pendingCount(), 0);
        QCOMPARE(NoteFiles::writeCount(), writes + 1);
        QTest::qWait(800); // the cancelled timer must stay silent
        QCOMPARE(NoteFiles::writeCount(), writes + 1);
    }

    void timerDiesWithStore()
    {
        openWith("note.md", "start");
        m_store->update(filePath("note.md"), "never written");
        // Destroying the store drops the pending save instead of writing it. Code that wants the
        // text on disk must flush first.
        m_store.reset();
        QTest::qWait(800);
        QCOMPARE(readText(filePath("note.md")), QStringLiteral("start"));
    }

    void createMakesSelectedFile()
    {
        openWith("old.md", "old");
        QSignalSpy structural(m_store.get(), &NoteStore::notesChanged);
        // One second of slack, for a time that comes back slightly behind the clock read here.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Note first = m_store->create().value();
        const Note second = m_store->create("Xin chào\nthế giới").value();
        // Names follow the pattern of "2024-03-05 14.07.09.md". The optional number, as in
        // "2024-03-05 14.07.09 2.md", covers two notes made within the same second, which is
        // likely here.
        const QRegularExpression pattern(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d( \\d+)?\\.md$"));
        for (const Note &note : {first, second}) {
            QVERIFY2(pattern.match(QFileInfo(note.path).fileName()).hasMatch(),
                     qPrintable(note.path));
            QCOMPARE(QFileInfo(note.path).path(), m_folder);
            QCOMPARE(readText(note.path), note.text);
            QCOMPARE(note.diskText, note.text);
            QVERIFY(note.modified >= before);
            QCOMPARE(note.diskModified, NoteFiles::stamp(note.path)->modified);
        }
        QVERIFY(first.path != second.path);
        QCOMPARE(m_store->notes().size(), 3);
        // The latest note comes first and is the selected one, even when both were made within the
        // same second.
        QCOMPARE(m_store->notes().at(0), second);
        QCOMPARE(m_store->notes().at(1), first);
        QCOMPARE(m_store->selectedID(), std::optional<QString>(second.path));
        // One structural signal for each of the two creations.
        QCOMPARE(structural.count(), 2);
        QVERIFY(!m_store->message());
    }

    void createFailureKeepsNote()
    {
        openWith("old.md", "old");
        const QString moved = m_folder + ".away";
        QDir(moved).removeRecursively();
        // With a plain file at the folder's path, nothing can be created below it, and the folder
        // cannot be made again either.
        QVERIFY(QDir().rename(m_folder, moved));
        writeText(m_folder, "a file where the folder was");

        // A note is returned even though its file could not be made; the failure shows in the
        // message.
        const Note note = m_store->create("kept text").value();
        QVERIFY(m_store->message());
        QVERIFY2(m_store->message()->startsWith(QStringLiteral("Không tạo được ghi chú: ")),
                 qPrintable(*m_store->message()));
        // Some reason must follow the fixed prefix.
        QVERIFY(m_store->message()->size() > QStringLiteral("Không tạo được ghi chú: ").size());
        QCOMPARE(m_store->notes().first().path, note.path);
        // The distant past marks a note that has never been on disk.
        QCOMPARE(note.diskModified, Note::distantPast());
        QCOMPARE(m_store->selectedID(), std::optional<QString>(note.path));

        m_store->refreshFromDisk(); // must not drop the text that is only in memory
        QCOMPARE(m_store->notes().first().text, QStringLiteral("kept text"));

        QVERIFY(QFile::remove(m_folder));
        QVERIFY(QDir().rename(moved, m_folder));
        // The retry needs no new edit: flush also writes text left over from a failed creation.
        m_store->flush();
        QCOMPARE(readText(note.path), QStringLiteral("kept text"));
        m_store->refreshFromDisk();
        QCOMPARE(m_store->notes().size(), 2);
    }

    void writeFailureKeepsText_data()
    {
        QTest::addColumn<bool>("folderReplaced");
        QTest::newRow("a folder where the note file is") << false;
        QTest::newRow("the notes folder replaced by a file") << true;
    }

    void writeFailureKeepsText()
    {
        QFETCH(bool, folderReplaced);
        openWith("note.md", "start");
        const QString path = filePath("note.md");
        const QString away = m_folder + ".away";
        // Leftovers of an earlier run would make the rename below fail.
        QDir(away).removeRecursively();
        if (folderReplaced) {
            QVERIFY(QDir().rename(m_folder, away));
            writeText(m_folder, "in the way");
        } else {
            QVERIFY(QFile::remove(path));
            // A folder at the note's own path blocks this one file, while the rest of the notes
            // folder stays usable.
            QVERIFY(QDir().mkdir(path));
        }

        m_store->update(path, "precious");
        m_store->flush();
        QVERIFY(m_store->message());
        QVERIFY2(m_store->message()->startsWith(QStringLiteral("Không lưu được ghi chú: ")),
                 qPrintable(*m_store->message()));
        QCOMPARE(m_store->notes().first().text, QStringLiteral("precious"));
        // A failed save does not stay scheduled. The text waits in memory as unsaved until a flush
        // tries again, so zero pending does not mean that everything is on disk.
        QCOMPARE(m_store->pendingCount(), 0);

        // The disk now offers no readable note at this path, yet the refresh must not drop the
        // entry or replace its text.
        m_store->refreshFromDisk();
        QCOMPARE(m_store->notes().size(), 1);
        QCOMPARE(m_store->notes().first().text, QStringLiteral("precious"));

        m_store->flush(); // still in the way: still kept
        QCOMPARE(m_store->notes().first().text, QStringLiteral("precious"));

        if (folderReplaced) {
            QVERIFY(QFile::remove(m_folder));
            QVERIFY(QDir().rename(away, m_folder));
        } else {
            // Removing succeeds on an empty folder alone, so this also shows that the failed saves
            // left nothing inside.
            QVERIFY(QDir().rmdir(path));
        }
        m_store->flush();
        QCOMPARE(readText(path), QStringLiteral("precious"));
        QCOMPARE(m_store->notes().first().diskText, QStringLiteral("precious"));

        // After the recovery a refresh must take in outside files again, giving the saved note and
        // this one.
        writeText(filePath("other.md"), "arrived");
        m_store->refreshFromDisk();
        QCOMPARE(m_store->notes().size(), 2);
    }
};

QUILLON_TEST_MAIN(NoteStoreSavingTest)
#include "NoteStoreSavingTest.moc"
