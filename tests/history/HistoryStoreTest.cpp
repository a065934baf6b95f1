// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"
#include "TestFiles.h"
#include "lang/Lang.h"
#include "store/NoteStore.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// The store telling the history of every version that leaves the disk: saves, another
// program's changes and deletions, the trash, the folder's move; and a restore through the
// ordinary save path.
class HistoryStoreTest : public QObject, private HistoryFixture {
    Q_OBJECT

    std::unique_ptr<NoteStore> m_store;

    // Sets up one case: a fresh history, one note on disk, and a store reporting to that history.
    // The old store is dropped first, so that none is still at work while openHistory sets up the
    // new place.
    QString openWith(const QString &name, const QString &text)
    {
        m_store.reset();
        openHistory();
        TestFiles::writeText(notePath(name), text);
        // A fixed date in the past: any later write in the case, dated by the system clock, gets a
        // different modification time however soon it comes.
        TestFiles::setModified(notePath(name), 1700000000);
        m_store = std::make_unique<NoteStore>(m_notes);
        // Attached before the first update, so that the text the first save replaces is reported
        // too.
        m_store->setVersionKeeper(m_history);
        return notePath(name);
    }

    // Typed and saved on the save thread, as the editor's saves are.
    void saveTyped(const QString &path, const QString &text)
    {
        // The spy must exist before the update, and wait() only counts a signal that arrives after
        // it is called. A failed check leaves only this helper; the calling test runs on.
        QSignalSpy saved(m_store.get(), &NoteStore::saveFinished);
        m_store->update(path, text);
        QVERIFY(saved.wait());
        QCOMPARE(TestFiles::readText(path), text);
    }

    // Hidden entries are listed too, so a temporary file or a history folder left among the notes
    // would show.
    QStringList noteFolderEntries() const
    {
        return QDir(m_notes).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }
    // QtTest runs this after each test, a failed one included, so no store lives on into the next
    // case.
    void cleanup() { m_store.reset(); }

    void savesKeepTheTextTheyReplace()
    {
        const QString path = openWith("note.md", "Danh sách: sữa, trứng, bánh mì");
        saveTyped(path, "Danh sách: sữa, trứng, bánh mì, cà phê");
        QCOMPARE(texts(path), QStringList{"Danh sách: sữa, trứng, bánh mì"});
        saveTyped(path, "Danh sách: sữa, trứng, bánh mì, cà phê.");
        QCOMPARE(texts(path).size(), 1); // a small change within five minutes
        // Past the five minutes, so even the one-character change that follows makes a version.
        m_now = m_now.addSecs(6 * 60);
        saveTyped(path, "Danh sách: sữa, trứng, bánh mì, cà phê!");
        QCOMPARE(texts(path).constFirst(),
                 QStringLiteral("Danh sách: sữa, trứng, bánh mì, cà phê."));
        // The clock has not moved since the last version, yet this one is kept: emptying a note is
        // no small change. That makes three; the text ending in "cà phê" with no mark was replaced
        // too soon and is not among them.
        saveTyped(path, QString()); // emptied a second later
        QCOMPARE(texts(path).constFirst(),
                 QStringLiteral("Danh sách: sữa, trứng, bánh mì, cà phê!"));
        QCOMPARE(texts(path).size(), 3);
        QCOMPARE(noteFolderEntries(), QStringList{"note.md"});
    }

    void restoreGoesThroughTheSavePath()
    {
        const QString path = openWith("note.md", "the text worth keeping");
        saveTyped(path, QString());
        const NoteHistory::Version version = m_history->versions(path).constFirst();
        saveTyped(path, "something else entirely");
        // A restore is one more change of the note's text, saved as any other.
        const QString restored = NoteHistory::read(version).value();
        m_store->update(path, restored);
        m_store->flush();
        QCOMPARE(TestFiles::readText(path), QStringLiteral("the text worth keeping"));
        QCOMPARE(m_store->notes().constFirst().text, restored);
        // Newest first. The empty text that "something else entirely" replaced left no version,
        // and the restored one stays in the list.
        QCOMPARE(texts(path), (QStringList{"something else entirely", "the text worth keeping"}));
    }

    void changesAndDeletionsElsewhereAreKept()
    {
        const QString path = openWith("note.md", "mine");
        TestFiles::writeText(notePath("other.md"), "other note");
        m_store->reload();
        QVERIFY(m_history->versions(path).isEmpty()); // nothing changed yet
        TestFiles::writeText(path, "theirs");
        // "mine" is already overwritten on disk here, so the version can only come from the text
        // the store held.
        m_store->reload();
        QCOMPARE(texts(path), QStringList{"mine"});
        QVERIFY(QFile::remove(path));
        m_store->reload();
        // Both versions carry the same clock time: the five-minute rule does not hold back changes
        // made elsewhere.
        QCOMPARE(texts(path), (QStringList{"theirs", "mine"}));
        const QList<NoteHistory::Deleted> gone = m_history->recentlyDeleted(m_notes);
        QCOMPARE(gone.size(), 1);
        QCOMPARE(gone.constFirst().path, path);
        QCOMPARE(NoteHistory::read(gone.constFirst().last).value(), QStringLiteral("theirs"));
        // Brought back as a new note through the store.
        const std::optional<Note> back =
            m_store->create(NoteHistory::read(gone.constFirst().last).value());
        QVERIFY(back);
        m_store->flush();
        QCOMPARE(TestFiles::readText(back->path), QStringLiteral("theirs"));
    }

    void versionReplacedByAnotherProgramIsKeptAtTheConflict()
    {
        const QString path = openWith("note.md", "the version both knew");
        saveTyped(path, "the version both knew, and more of mine");
        TestFiles::writeText(path, "theirs, written meanwhile"); // no reload: the save finds it
        TestFiles::setModified(path, 1700000100);
        m_store->update(path, "mine, typed on");
        m_store->flush();
        QCOMPARE(TestFiles::readText(path), QStringLiteral("theirs, written meanwhile"));
        // "theirs" is not listed, as it is still the text on disk.
        QCOMPARE(texts(path),
                 (QStringList{"the version both knew, and more of mine", "the version both knew"}));
    }

    void trashedNoteIsKeptFirst()
    {
        const QString path = openWith("note.md", "on disk");
        m_store->update(path, "typed, not saved yet");
        // No flush before this: the deletion itself has to hand over the text still waiting to be
        // saved.
        m_store->deleteNote(path);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(texts(path).constFirst(), QStringLiteral("typed, not saved yet"));
        QCOMPARE(m_history->recentlyDeleted(m_notes).size(), 1);
    }

    void historyFollowsTheFolderMove()
    {
        const QString path = openWith("note.md", "first");
        saveTyped(path, "second, much longer than the first");
        const QString target = QFileInfo(m_notes).path() + QStringLiteral("/moved");
        QString refusal;
        QVERIFY2(m_store->moveAll(target, &refusal), qPrintable(refusal));
        const QString moved = target + QStringLiteral("/note.md");
        QCOMPARE(texts(moved), QStringList{"first"});
        // The versions now answer to the new path only. Left under the old one, where no file
        // remains, they would look like a deleted note.
        QVERIFY(m_history->versions(path).isEmpty());
        QVERIFY(m_history->recentlyDeleted(m_notes).isEmpty()); // moved, not deleted
        QVERIFY(m_history->recentlyDeleted(target).isEmpty());
        // A save after the move adds to the same history instead of beginning another.
        m_store->update(moved, QString());
        m_store->flush();
        QCOMPARE(texts(moved), (QStringList{"second, much longer than the first", "first"}));
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{"note.md"});
    }
};

QUILLON_TEST_MAIN(HistoryStoreTest)
#include "HistoryStoreTest.moc"
