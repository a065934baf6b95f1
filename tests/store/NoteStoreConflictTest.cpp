// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "store/NoteFiles.h"
#include "store/NoteNames.h"

#include <QSignalSpy>

using namespace StoreTest;

namespace {

// The tests compare this text whole, with %1 filled by the note's text, so a change to the store's
// Vietnamese wording has to be made here as well.
const QString recreatedMessage = QStringLiteral(
    "Ghi chú “%1” vừa bị xoá hoặc đổi tên ở nơi khác (dịch vụ đồng bộ hoặc chương trình khác). Để "
    "không mất chữ, Quillon lưu lại bản bạn đang gõ dưới tên cũ.");

const QString conflictMessage = QStringLiteral(
    "Ghi chú “%1” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn thảo khác). Để không "
    "mất chữ, Quillon lưu bản bạn đang gõ thành một ghi chú mới.");

// What another program does to the note file between the user's change and the save.
enum class Outside {
    Touch,                // new time, same content
    RewriteSame,          // same content written again at once
    OtherContent,         // other content, later time
    OtherWithinSecond,    // other content right after the store's own write
    OtherSameSizeOldTime, // other content of the same size, the old time set back
    ReplaceSame,          // another file with the same content renamed over it
    InvalidUtf8,
    UsersText, // exactly the text the user has now
};

} // namespace
// Lets the enum be a column of a data table: QTest keeps each value in a QVariant, which needs the
// type's meta-type. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Outside)

class NoteStoreConflictTest : public QObject, private OneNoteFolder {
    Q_OBJECT

private slots:
    // The expected messages and the "(xung đột)" names are Vietnamese, so the language is set
    // before the first test. A test that changes it has to set it back.
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    // Runs after each data row, also when a check has failed, so no store lives on into the next
    // row's folder.
    void cleanup() { m_store.reset(); }

    // The rows differ in how the file changes, but what decides is its content. Bytes that still
    // say "base", or already say "mine", give no conflict, whatever the time or the file's
    // identity; anything else does.
    void secondWriter_data()
    {
        QTest::addColumn<Outside>("outside");
        QTest::addColumn<bool>("conflict");
        // Kept as bytes, because the invalid UTF-8 row could not be compared reliably as text.
        QTest::addColumn<QByteArray>("fileAfter"); // the note file after the save
        QTest::addColumn<QString>("listedText");   // the original note's text afterwards

        QTest::newRow("touched") << Outside::Touch << false << QByteArray("mine") << "mine";
        QTest::newRow("same content rewritten at once")
            << Outside::RewriteSame << false << QByteArray("mine") << "mine";
        QTest::newRow("other content")
            << Outside::OtherContent << true << QByteArray("theirs") << "theirs";
        QTest::newRow("other content within the store's second")
            << Outside::OtherWithinSecond << true << QByteArray("theirs") << "theirs";
        // "BASE" and "base" are both four bytes long and the time is put back as well, so neither
        // size nor time gives the change away; only the content does.
        QTest::newRow("same size, old time set back")
            << Outside::OtherSameSizeOldTime << true << QByteArray("BASE") << "BASE";
        QTest::newRow("replaced by the same content")
            << Outside::ReplaceSame << false << QByteArray("mine") << "mine";
        // These bytes cannot be read as text, so the original's entry in the list keeps "mine"
        // while the file keeps the bytes.
        QTest::newRow("replaced by invalid UTF-8")
            << Outside::InvalidUtf8 << true << QByteArray("\xff\xfe") << "mine";
        QTest::newRow("user's own text written elsewhere")
            << Outside::UsersText << false << QByteArray("mine") << "mine";
    }

    // Saves "base", leaves "mine" waiting, changes the file from outside and flushes. The outside
    // change must come between the second update and the last flush, or there is nothing for the
    // save to run into.
    void secondWriter()
    {
        QFETCH(Outside, outside);
        QFETCH(bool, conflict);
        QFETCH(QByteArray, fileAfter);
        QFETCH(QString, listedText);

        openWith("note.md", "start");
        const QString path = filePath("note.md");
        // The store's own write first, so the outside change follows it closely.
        m_store->update(path, "base");
        m_store->flush();
        QCOMPARE(readText(path), QStringLiteral("base"));
        m_store->update(path, "mine");

        // Read before the outside change, because some cases build their time from it: five
        // seconds later for a clearly newer file, or exactly the same for one that looks
        // untouched.
        const struct timespec own = modifiedOf(path);
        switch (outside) {
        case Outside::Touch:
            setModified(path, own.tv_sec + 5);
            break;
        case Outside::RewriteSame:
            writeText(path, "base");
            break;
        case Outside::OtherContent:
            writeText(path, "theirs");
            setModified(path, own.tv_sec + 5);
            break;
        case Outside::OtherWithinSecond:
            writeText(path, "theirs");
            break;
        case Outside::OtherSameSizeOldTime:
            writeText(path, "BASE");
            // The nanoseconds are put back too; with the seconds alone the time could still differ
            // from the store's own.
            setModified(path, own.tv_sec, own.tv_nsec);
            break;
        case Outside::ReplaceSame:
            // Built beside the note and given the note's content and time, then renamed over it.
            // What remains different is the file itself, and that alone must not count as a
            // conflict.
            writeText(filePath(".tmp"), "base");
            setModified(filePath(".tmp"), own.tv_sec, own.tv_nsec);
            // The POSIX call replaces an existing target, whereas QFile::rename refuses when the
            // name is taken.
            QVERIFY(::rename(QFile::encodeName(filePath(".tmp")), QFile::encodeName(path)) == 0);
            break;
        case Outside::InvalidUtf8:
            writeBytes(path, "\xff\xfe");
            break;
        case Outside::UsersText:
            writeText(path, "mine");
            break;
        }

        m_store->flush();
        QCOMPARE(readBytes(path), fileAfter);
        const QString copy = filePath("note (xung đột).md");
        QCOMPARE(QFileInfo::exists(copy), conflict);
        const Note *original = find(*m_store, path);
        QVERIFY(original);
        QCOMPARE(original->text, listedText);
        // The save went into the note's own file, so there is one note and no message. The checks
        // after this branch hold only for rows with a copy.
        if (!conflict) {
            QCOMPARE(original->diskText, QStringLiteral("mine"));
            QCOMPARE(m_store->notes().size(), 1);
            QVERIFY(!m_store->message());
            return;
        }
        QCOMPARE(readText(copy), QStringLiteral("mine"));
        QCOMPARE(m_store->notes().size(), 2);
        // The copy comes first in the list and is already saved, as its text and disk text are
        // equal.
        const Note &top = m_store->notes().first();
        QCOMPARE(top.path, copy);
        QCOMPARE(top.text, QStringLiteral("mine"));
        QCOMPARE(top.diskText, QStringLiteral("mine"));
        QCOMPARE(m_store->selectedID(), std::optional<QString>(copy));
        QCOMPARE(m_store->message(), std::optional<QString>(conflictMessage.arg("mine")));
        // The original's entry must carry the time of the other program's file as it is now, not
        // that of the store's earlier write.
        QCOMPARE(original->modified, NoteFiles::stamp(path)->modified);
        QCOMPARE(original->diskModified, original->modified);

        // Saving the original again never overwrites what the other program wrote.
        m_store->clearMessage();
        m_store->update(path, "mine again");
        m_store->flush();
        // Where the other version could be read, the store has taken it over as the note's text,
        // so the next save goes into the note file. Unreadable bytes stay in place instead, and
        // the text gets a second copy, numbered 2 because the first name is taken.
        if (outside == Outside::InvalidUtf8) {
            QCOMPARE(readBytes(path), fileAfter);
            QCOMPARE(readText(filePath("note (xung đột) 2.md")), QStringLiteral("mine again"));
        } else {
            QCOMPARE(readText(path), QStringLiteral("mine again"));
        }
    }

    // Another program deletes or renames the note while the user's text waits for its save: the
    // save makes the file anew under the note's name, the note keeps its place and the
    // selection, and the message says what happened. A renamed note's other name keeps the
    // version it had.
    void goneWhileTyping_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<bool>("selected");
        QTest::newRow("deleted") << false << true;
        QTest::newRow("renamed") << true << true;
        QTest::newRow("deleted, another note selected meanwhile") << false << false;
    }

    // Unlike a changed file, a missing one leaves no other version to protect, so the text goes
    // back under the old name and no conflict copy is made.
    void goneWhileTyping()
    {
        QFETCH(bool, renamed);
        QFETCH(bool, selected);
        openWith("note.md", "start");
        writeText(filePath("other.md"), "other");
        // Well in the past, so that the two notes differ clearly in age and the list order checked
        // below does not hang on how fast the test runs.
        setModified(filePath("other.md"), 1600000000);
        m_store->reload();
        const QString path = filePath("note.md");
        const QString other = filePath("other.md");
        m_store->setSelectedID(path);
        m_store->update(path, "mine");
        // Done after the edit, so the text of a note that is no longer selected is what the flush
        // has to save.
        if (!selected)
            m_store->setSelectedID(other);
        if (renamed)
            QVERIFY(QFile::rename(path, filePath("moved.md")));
        else
            QVERIFY(QFile::remove(path));

        m_store->flush();
        QCOMPARE(readText(path), QStringLiteral("mine"));
        QVERIFY(!NoteFiles::exists(filePath("note (xung đột).md")));
        // In the renamed row too the list has just these two notes: the flush does not add
        // moved.md.
        QCOMPARE(fileNames(m_store->notes()), (QStringList{"note.md", "other.md"}));
        QCOMPARE(find(*m_store, path)->diskText, QStringLiteral("mine"));
        QCOMPARE(m_store->selectedID(), std::optional<QString>(selected ? path : other));
        QCOMPARE(m_store->message(), std::optional<QString>(recreatedMessage.arg("mine")));
        QVERIFY(!m_store->hasUnsavedText());
        if (renamed)
            QCOMPARE(readText(filePath("moved.md")), QStringLiteral("start"));

        // Typing on saves the same file, with no further message.
        m_store->clearMessage();
        // The file made anew now counts as the store's own, so this save must not report a missing
        // or changed file again.
        m_store->update(path, "mine and more");
        m_store->flush();
        QCOMPARE(readText(path), QStringLiteral("mine and more"));
        QCOMPARE(m_store->message(), std::nullopt);
    }

    // The user moved on to another note before the save of the last one found another
    // program's version: the copy is made, but the selection (and the editor with it) stays
    // where the user is typing now.
    void conflictLeavesAnotherSelectionAlone()
    {
        openWith("note.md", "start");
        writeText(filePath("other.md"), "other");
        m_store->reload();
        const QString path = filePath("note.md");
        const QString other = filePath("other.md");
        m_store->setSelectedID(path);
        m_store->update(path, "mine");
        m_store->setSelectedID(other);
        writeText(path, "theirs");
        m_store->flush();
        QCOMPARE(readText(filePath("note (xung đột).md")), QStringLiteral("mine"));
        QCOMPARE(readText(path), QStringLiteral("theirs"));
        // In secondWriter the edited note was still selected and the selection moved to the copy.
        // Here another note is selected, so only the message tells of the copy.
        QCOMPARE(m_store->selectedID(), std::optional<QString>(other));
        QCOMPARE(m_store->message(), std::optional<QString>(conflictMessage.arg("mine")));
    }

    // Another program replaces the file right after the store's own write, before the store
    // looked at the result: that version must not be taken for the store's own, so the next
    // save keeps it and puts the user's text into a conflict copy.
    void writerRightAfterOurWrite_data()
    {
        QTest::addColumn<bool>("newNote");
        QTest::newRow("after a save") << false;
        QTest::newRow("after creating a note") << true;
    }

    // The hook swaps in "OTHER" straight after the first write. If the store took that file's
    // state for the result of its own write, the save of "second" would see no change and
    // overwrite it.
    void writerRightAfterOurWrite()
    {
        QFETCH(bool, newNote);
        openWith("note.md", "start");
        QString path = filePath("note.md");
        bool replaced = false;
        NoteFiles::setAfterWriteHook([&](const QString &written) {
            if (replaced)
                return;
            // Only the first write is followed by a swap. Without this the later write of the
            // conflict copy would be replaced by "OTHER" too.
            replaced = true;
            writeText(written + ".tmp", "OTHER");
            // QFile::rename does not overwrite, so the written file has to go first.
            QFile::remove(written);
            QFile::rename(written + ".tmp", written);
        });
        // The hook refers to local variables, so it must be gone before they are, also when a
        // failed check returns early.
        const auto clearHook = qScopeGuard([] { NoteFiles::setAfterWriteHook({}); });
        if (newNote) {
            // The hook already fires inside create(), and the store picks the file name, so the
            // path is taken from its result.
            path = m_store->create("created")->path;
        } else {
            m_store->update(path, "first");
            m_store->flush();
        }
        // Shows that the swap took place, so a hook that was not called fails here and not in a
        // puzzling later check.
        QVERIFY(replaced);
        m_store->update(path, "second");
        m_store->flush();
        QCOMPARE(readText(path), QStringLiteral("OTHER"));
        QVERIFY(m_store->selectedID() != std::optional<QString>(path));
        QCOMPARE(readText(*m_store->selectedID()), QStringLiteral("second"));
    }

    // The first copy has no number and the next one gets 2. Percent signs in a name must come
    // through unchanged, and only the last extension is replaced: "a.b %d %1$@.MD" keeps its inner
    // dot and ends in ".md".
    void conflictNames_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<bool>("english");
        QTest::newRow("free") << "note.md" << QStringList{} << "note (xung đột).md" << false;
        QTest::newRow("taken once")
            << "note.md" << QStringList{"note (xung đột).md"} << "note (xung đột) 2.md" << false;
        QTest::newRow("taken twice")
            << "note.md" << QStringList{"note (xung đột).md", "note (xung đột) 2.md"}
            << "note (xung đột) 3.md" << false;
        QTest::newRow("format characters")
            << "50%@ off.md" << QStringList{} << "50%@ off (xung đột).md" << false;
        QTest::newRow("percent d and dots")
            << "a.b %d %1$@.MD" << QStringList{} << "a.b %d %1$@ (xung đột).md" << false;
        // The trailing slash tells the test to make a folder. A folder takes up the name just as a
        // file does.
        QTest::newRow("taken by a folder")
            << "n.md" << QStringList{"n (xung đột).md/"} << "n (xung đột) 2.md" << false;
        QTest::newRow("English interface")
            << "note.md" << QStringList{"note (conflict).md"} << "note (conflict) 2.md" << true;
    }

    void conflictNames()
    {
        QFETCH(QString, note);
        QFETCH(QStringList, taken);
        QFETCH(bool, english);
        Lang::shared().setChoice(english ? AppLanguage::En : AppLanguage::Vi);
        // The language is shared by all tests and set only once at the start, so it is put back
        // even when a check fails.
        const auto restoreVietnamese = qScopeGuard([] { useVietnamese(); });
        openWith(note, "start");
        for (const QString &name : taken) {
            if (name.endsWith(u'/'))
                QDir(m_folder).mkpath(name);
            else
                writeText(filePath(name), "taken");
        }
        // The title has format characters as well, since it ends up in the message and must appear
        // there as typed.
        const QString title = QStringLiteral("%@ title %d");
        m_store->update(filePath(note), title);
        writeText(filePath(note), "changed elsewhere");
        m_store->flush();
        QFETCH(QString, copy);
        QCOMPARE(m_store->selectedID(), std::optional<QString>(filePath(copy)));
        QCOMPARE(readText(filePath(copy)), title);
        if (english)
            QVERIFY(m_store->message()->startsWith(
                QStringLiteral("The note “%@ title %d” was just changed")));
        else
            QCOMPARE(m_store->message(), std::optional<QString>(conflictMessage.arg(title)));
        // Finding a free name must not write into the files that held the taken ones.
        for (const QString &name : taken) {
            if (!name.endsWith(u'/'))
                QCOMPARE(readText(filePath(name)), QStringLiteral("taken"));
        }
    }

    void newNoteNames_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        // One read for each name tried: with the plain name and number 2 taken, the third try
        // succeeds, which makes 3.
        QTest::addColumn<int>("clockReads");
        QTest::newRow("free") << QStringList{} << "2024-03-05 07.08.09.md" << 1;
        QTest::newRow("same second")
            << QStringList{"2024-03-05 07.08.09.md"} << "2024-03-05 07.08.09 2.md" << 2;
        QTest::newRow("twice") << QStringList{"2024-03-05 07.08.09.md", "2024-03-05 07.08.09 2.md"}
                               << "2024-03-05 07.08.09 3.md" << 3;
        // The plain name is tried first, so a taken number 2 does not matter.
        QTest::newRow("only a suffixed name taken")
            << QStringList{"2024-03-05 07.08.09 2.md"} << "2024-03-05 07.08.09.md" << 1;
    }

    void newNoteNames()
    {
        QFETCH(QStringList, taken);
        const QString folder = TestEnvironment::instance().makeFolder("names");
        for (const QString &name : taken)
            writeText(folder + "/" + name, "x");
        // The clock stands still, so only the added number can make a name free.
        const QDateTime fixed(QDate(2024, 3, 5), QTime(7, 8, 9));
        int reads = 0;
        const QString made = NoteNames::newNotePath(folder, [&] {
            ++reads;
            return fixed;
        });
        QTEST(QFileInfo(made).fileName(), "name");
        QCOMPARE(QFileInfo(made).path(), folder);
        QTEST(reads, "clockReads"); // the time is read again for every try
    }
};

QUILLON_TEST_MAIN(NoteStoreConflictTest)
#include "NoteStoreConflictTest.moc"
