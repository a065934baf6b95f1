// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "platform/Trash.h"
#include "store/WelcomeText.h"

using namespace StoreTest;

namespace {

// First line of a refusal that carries a reason; the reason follows after a line break, as in
// moveRefusedWhileTextUnsaved().
const QString unchangedLine = QStringLiteral("Chưa đổi thư mục. Ghi chú vẫn ở thư mục cũ.");
// The whole message for a target that is not allowed. moveRefused() compares it for equality, so
// this kind of refusal must have no reason line after it.
const QString refusal = QStringLiteral(
    "Chưa đổi thư mục. Hãy chọn một thư mục trong thư mục cá nhân (kể cả thư mục đồng bộ đám "
    "mây) hoặc trên ổ ngoài.");

QString trashFiles()
{
    return TestEnvironment::instance().dataHome() + "/Trash/files";
}

QString trashInfo()
{
    return TestEnvironment::instance().dataHome() + "/Trash/info";
}

// Notes named after their text, newest first in the given order.
QString makeNotes(const QString &folderName, const QStringList &names)
{
    // Each note's text is its own file name, so a test can still tell which note a file was after
    // a move has renamed it.
    const QString folder = TestEnvironment::instance().makeFolder(folderName);
    // Each note is one second older than the one before: for a.md, b.md, c.md the times end in
    // 000, 999 and 998. Without ties, the list order follows the order of the names given here.
    qint64 time = 1700000000;
    for (const QString &name : names) {
        writeText(folder + "/" + name, name);
        setModified(folder + "/" + name, time--);
    }
    return folder;
}

} // namespace

// Runs a real store on temporary folders and checks what deleting and moving leave behind in three
// places: the files on disk, the store's list and selection, and the message for the user.
// Failures are provoked through the file system itself, by removing a file behind the store's back
// or by putting a file where a folder is needed and the reverse. The tests share the settings and
// the test data folder, which init() resets before each of them.
class NoteStoreMovingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init()
    {
        settings().clear();
        // Several tests trash a note called a.md and then read it back by that name; a file left
        // by an earlier test could be taken for the new one.
        QDir(TestEnvironment::instance().dataHome() + "/Trash").removeRecursively();
    }

    void trashPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("home trash") << "/home/u/.local/share/Trash/files/a.md" << true;
        QTest::newRow("volume trash") << "/media/d/.Trash-1000/files/a.md" << true;
        QTest::newRow("shared volume trash") << "/media/d/.Trash/1000/files/a.md" << true;
        QTest::newRow("relative") << "Trash/files/a.md" << false;
        // An absolute path alone is not enough: without a trash folder in it, the answer is no.
        QTest::newRow("working folder") << "/work/a.md" << false;
        QTest::newRow("info folder") << "/home/u/.local/share/Trash/info/a.md" << false;
        // The text contains Trash/files, but the two dots lead back out to /x/Trash/a.md, so
        // matching the text alone would give the wrong answer.
        QTest::newRow("not normalised") << "/x/Trash/files/../a.md" << false;
        // Nothing follows the last slash, so this names the folder and not something in it.
        QTest::newRow("the files folder itself") << "/x/Trash/files/" << false;
    }

    void trashPaths()
    {
        QFETCH(QString, path);
        // QTEST fetches the expected value from the column "inside" by itself, which is why only
        // the path is fetched above.
        QTEST(Trash::isInsideTrash(path), "inside");
    }

    void deleteMovesToTrash_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("selectedBefore");
        // The notes that remain, in list order; the first of them is also the selection expected
        // after the delete.
        QTest::addColumn<QStringList>("left");
        QTest::newRow("selected first") << "a.md"
                                        << "a.md" << QStringList{"b.md", "c.md"};
        QTest::newRow("not selected") << "c.md"
                                      << "b.md" << QStringList{"a.md", "b.md"};
        QTest::newRow("selected middle") << "b.md"
                                         << "b.md" << QStringList{"a.md", "c.md"};
    }

    void deleteMovesToTrash()
    {
        QFETCH(QString, deleted);
        QFETCH(QString, selectedBefore);
        const QString folder = makeNotes("delete", {"a.md", "b.md", "c.md"});
        auto store = openStore(folder);
        store->setSelectedID(folder + "/" + selectedBefore);
        store->deleteNote(folder + "/" + deleted);

        QVERIFY(!QFileInfo::exists(folder + "/" + deleted));
        QCOMPARE(readText(trashFiles() + "/" + deleted), deleted);
        QVERIFY(readText(trashInfo() + "/" + deleted + ".trashinfo").contains("Path="));
        QFETCH(QStringList, left);
        QCOMPARE(fileNames(store->notes()), left);
        // The first remaining note becomes the selection even when another one was selected and
        // still exists: with b.md selected, deleting c.md ends on a.md.
        QCOMPARE(store->selectedID(), std::optional<QString>(folder + "/" + left.first()));
        QVERIFY(!store->message());
    }

    void deleteOnlyNote()
    {
        const QString folder = makeNotes("delete-only", {"only.md"});
        auto store = openStore(folder);
        store->deleteNote(folder + "/only.md");
        QVERIFY(store->notes().isEmpty());
        QVERIFY(!store->selectedID());
    }

    // A typed change waits for a delayed save. Deleting the note must cancel that save, or it
    // would write the file again after the note went to the trash.
    void deleteDuringSaveDelayDropsChange()
    {
        const QString folder = makeNotes("delete-pending", {"a.md", "b.md"});
        auto store = openStore(folder);
        store->update(folder + "/a.md", "typed just now");
        store->deleteNote(folder + "/a.md");
        QCOMPARE(store->pendingCount(), 0);
        // Gives a save that was not cancelled time to run before the folder is checked.
        QTest::qWait(800);
        QVERIFY(!QFileInfo::exists(folder + "/a.md"));
        // The trash gets what was on disk, the text "a.md"; the change typed just before is not
        // written first.
        QCOMPARE(readText(trashFiles() + "/a.md"), QStringLiteral("a.md"));
    }

    // The trash refuses (its data folder cannot exist: a file stands there): reported, nothing
    // removed, and a change typed just before is still saved, not lost with the next reload.
    void deleteFailureKeepsNoteAndTypedText()
    {
        const QString folder = makeNotes("delete-fail", {"a.md", "b.md"});
        auto store = openStore(folder);
        store->setSelectedID(folder + "/b.md");
        store->update(folder + "/b.md", "typed just before");

        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // No folder can be created below a regular file, so a trash under this data folder cannot
        // be set up.
        const QString blocker = TestEnvironment::instance().root() + "/data-home-is-a-file";
        writeText(blocker, "x");
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
        // An empty working folder makes a stray file visible: a trash path that turned out
        // relative would create its folders here.
        const QString work = TestEnvironment::instance().makeFolder("working-refused");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        store->deleteNote(folder + "/b.md");
        // The working folder and the variable are restored before the checks below, because a
        // failing check leaves the method at once and later tests would inherit both.
        QDir::setCurrent(previous);
        qputenv("XDG_DATA_HOME", dataHome);
        QCOMPARE(folderEntries(work), QStringList{}); // no trash litter in the working folder

        QVERIFY(store->message());
        QVERIFY2(store->message()->startsWith(QStringLiteral("Không chuyển được vào Thùng rác: ")),
                 qPrintable(*store->message()));
        // The refused delete leaves b.md in its old place, second, although it has just been typed
        // in.
        QCOMPARE(fileNames(store->notes()), QStringList({"a.md", "b.md"}));
        QCOMPARE(store->selectedID(), std::optional<QString>(folder + "/b.md"));
        QVERIFY(store->hasUnsavedText()); // a refresh must not drop the typed text
        // The typed text was still waiting, so a flush is enough to bring it to disk under the old
        // name.
        store->flush();
        QCOMPARE(readText(folder + "/b.md"), QStringLiteral("typed just before"));
    }

    // The trash refuses (a file stands where its info folder should be): the message gives the
    // system's reason in the interface language.
    void deleteRefusedByTheTrashSaysWhy()
    {
        const QString folder = makeNotes("delete-refused", {"a.md"});
        auto store = openStore(folder);
        const QString trash = QFile::decodeName(qgetenv("XDG_DATA_HOME")) + "/Trash";
        QVERIFY(QDir().mkpath(trash + "/files"));
        // A real info folder from an earlier delete has to go first, or the file could not take
        // its name. The files folder stays usable, so just the info half of the trash fails.
        QDir(trash + "/info").removeRecursively();
        writeText(trash + "/info", "not a folder");
        store->deleteNote(folder + "/a.md");
        // Removed before the comparisons, which leave the method on a mismatch.
        QFile::remove(trash + "/info");
        QCOMPARE(
            store->message(),
            std::optional<QString>(QStringLiteral(
                "Không chuyển được vào Thùng rác: một phần của đường dẫn không phải thư mục")));
        QCOMPARE(fileNames(store->notes()), QStringList{"a.md"});
    }

    // A note whose file is gone (never created, or removed elsewhere) has nothing to trash: it
    // simply leaves the list.
    void deleteNoteWithoutFile()
    {
        const QString folder = makeNotes("delete-gone", {"a.md", "b.md"});
        auto store = openStore(folder);
        // The file goes after the store has loaded, so the list still holds a note with nothing
        // behind it.
        QFile::remove(folder + "/b.md");
        store->deleteNote(folder + "/b.md");
        QVERIFY(!store->message());
        QCOMPARE(fileNames(store->notes()), QStringList({"a.md"}));
    }

    // Two outcomes are accepted when the data folder is missing: the trash is created again and
    // holds the note, or the delete is reported and the note stays. The branches below check that
    // file, list and message agree.
    void deleteWithoutDataFolder()
    {
        const QString folder = makeNotes("delete-no-data", {"a.md"});
        auto store = openStore(folder);
        const QString work = TestEnvironment::instance().makeFolder("working");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        QVERIFY(QDir(TestEnvironment::instance().dataHome()).removeRecursively());

        store->deleteNote(folder + "/a.md");
        QDir::setCurrent(previous);

        QCOMPARE(folderEntries(work), QStringList{}); // nothing landed in the working folder
        if (store->message()) {
            // Failing loudly is allowed; claiming success is not.
            QVERIFY(QFileInfo::exists(folder + "/a.md"));
            QCOMPARE(store->notes().size(), 1);
        } else {
            QCOMPARE(readText(trashFiles() + "/a.md"), QStringLiteral("a.md"));
            QVERIFY(store->notes().isEmpty());
        }
    }

    // Each row is appended to the folder's path and still leads to the same folder; "/../same"
    // works because the folder itself is called "same".
    void moveToSameFolder_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("exact") << "";
        QTest::newRow("trailing slash") << "/";
        QTest::newRow("dot component") << "/./";
        QTest::newRow("up and down") << "/../same";
        QTest::newRow("doubled slashes") << "//";
    }

    // Choosing the current folder again counts as success, not as a refusal. The pending text is
    // saved on the way, and the store keeps its own spelling of the path, without the added part.
    void moveToSameFolder()
    {
        QFETCH(QString, spelling);
        const QString folder = makeNotes("same", {"a.md"});
        auto store = openStore(folder);
        store->update(folder + "/a.md", "flushed first");
        QCOMPARE(StoreTest::moveRefusal(*store, folder + spelling), std::nullopt);
        QCOMPARE(readText(folder + "/a.md"), QStringLiteral("flushed first"));
        QCOMPARE(store->folder(), folder);
        QVERIFY(!store->message());
    }

    void moveRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("home itself") << TestEnvironment::instance().home();
        // Only a folder below a mount point can be a target, not the folder that holds the mounts.
        QTest::newRow("mount root") << "/media";
        QTest::newRow("mount root with slash") << "/mnt/";
        QTest::newRow("outside home") << TestEnvironment::instance().root() + "/outside";
        QTest::newRow("relative") << "Notes";
    }

    void moveRefused()
    {
        QFETCH(QString, target);
        const QString folder = makeNotes("refused", {"a.md", "b.md"});
        auto store = openStore(folder);
        store->update(folder + "/a.md", "pending");
        QCOMPARE(StoreTest::moveRefusal(*store, target), std::optional<QString>(refusal));
        QCOMPARE(folderEntries(folder), QStringList({"a.md", "b.md"}));
        // No flush is called here, so the attempt itself saved the pending text, although the
        // target was then refused.
        QCOMPARE(readText(folder + "/a.md"), QStringLiteral("pending"));
        QCOMPARE(store->folder(), folder);
    }

    void moveWithClashes()
    {
        // B.MD checks that the extension is recognised in capitals too.
        const QString folder = makeNotes("from", {"a.md", "B.MD", "c.md"});
        writeText(folder + "/keep.txt", "not a note");
        writeText(folder + "/.hidden.md", "hidden");
        // The byte 0xFF cannot occur in UTF-8, so this file counts as an unreadable note: it is
        // announced, but not listed.
        writeBytes(folder + "/bad.md", "\xff");
        auto store = openStore(folder);
        QVERIFY(store->message());
        // Cleared so that a message found after the move must come from the move.
        store->clearMessage();

        const QString target = TestEnvironment::instance().makeFolder("to");
        // With a.md and "a 2.md" both taken, the moved a.md has to go on to "a 3.md". B.MD finds
        // its name taken once and becomes "B 2.md", with the extension in small letters.
        writeText(target + "/a.md", "there before");
        writeText(target + "/a 2.md", "there before 2");
        writeText(target + "/B.MD", "there before B");
        const QString spelled = target + "/./";
        QCOMPARE(StoreTest::moveRefusal(*store, spelled), std::nullopt);

        // Hidden files and files that are not notes are left in the old folder.
        QCOMPARE(folderEntries(folder), QStringList({".hidden.md", "keep.txt"}));
        QCOMPARE(folderEntries(target),
                 QStringList({"B 2.md", "B.MD", "a 2.md", "a 3.md", "a.md", "bad.md", "c.md"}));
        QCOMPARE(readText(target + "/a 3.md"), QStringLiteral("a.md"));
        QCOMPARE(readText(target + "/B 2.md"), QStringLiteral("B.MD"));
        QCOMPARE(readText(target + "/a.md"), QStringLiteral("there before"));
        QCOMPARE(store->folder(), target); // standardised
        // Three notes were there before and three arrived; bad.md moved as well but is not listed,
        // hence six and not seven.
        QCOMPARE(store->notes().size(), 6);
        QCOMPARE(store->selectedID(), std::optional<QString>(store->notes().first().path));
        QCOMPARE(store->unreadable(), QStringList{target + "/bad.md"});
        QVERIFY(store->message()); // the unreadable note is announced again at its new place
        for (const Note &note : store->notes())
            QCOMPARE(QFileInfo(note.path).path(), target);
    }

    void moveFailingPartWayUndoes()
    {
        const QStringList names = {"1.md", "2.md", "3.md", "4.md", "5.md"};
        const QString folder = makeNotes("partway", names);
        auto store = openStore(folder);
        // Removed after loading, so the store still tries to move it. By then 1.md and 2.md have
        // left and must be brought back.
        QFile::remove(folder + "/3.md");

        const QString target = TestEnvironment::instance().makeFolder("partway-to");
        const std::optional<QString> result = StoreTest::moveRefusal(*store, target);
        QVERIFY(result);
        const QStringList lines = result->split(u'\n');
        // One line says that nothing changed and one names 3.md. There are no further lines
        // because both moved notes got their old names back.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(opensAsRefusedMove(lines, "3.md"), qPrintable(*result));

        QCOMPARE(folderEntries(folder), QStringList({"1.md", "2.md", "4.md", "5.md"}));
        QCOMPARE(readText(folder + "/2.md"), QStringLiteral("2.md"));
        QCOMPARE(folderEntries(target), QStringList{});
        QCOMPARE(store->folder(), folder);
        // The list matches the disk again after the undo, so 3.md is gone from it too.
        QCOMPARE(fileNames(store->notes()), QStringList({"1.md", "2.md", "4.md", "5.md"}));
        QVERIFY(!store->message());
    }

    void moveRefusedWhileTextUnsaved()
    {
        const QString folder = makeNotes("unsaved-move", {"a.md", "b.md"});
        auto store = openStore(folder);
        QFile::remove(folder + "/a.md");
        // A folder now holds the note's name, so the text cannot be written there.
        QDir().mkdir(folder + "/a.md"); // the save of a.md fails
        store->update(folder + "/a.md", "only in memory");

        const QString target = TestEnvironment::instance().makeFolder("unsaved-to");
        const std::optional<QString> result = StoreTest::moveRefusal(*store, target);
        QVERIFY(result);
        QVERIFY(result->startsWith(unchangedLine + "\nKhông lưu được ghi chú: "));
        QCOMPARE(folderEntries(target), QStringList{});
        QCOMPARE(store->folder(), folder);
        // Memory has the only copy of this text. Moving on would lose it, so the move stops before
        // any note leaves and the note keeps its text in the list.
        QCOMPARE(find(*store, folder + "/a.md")->text, QStringLiteral("only in memory"));
    }

    void welcomeNote()
    {
        const QString folder = TestEnvironment::instance().makeFolder("welcome");
        auto store = openStore(folder);
        QVERIFY(store->notes().isEmpty());
        QVERIFY(store->create(welcomeText()));
        QCOMPARE(store->notes().size(), 1);
        const Note &note = store->notes().first();
        QCOMPARE(store->selectedID(), std::optional<QString>(note.path));
        QCOMPARE(note.title(), QStringLiteral("Chào mừng đến Quillon"));
        QCOMPARE(note.preview(), QStringLiteral("Bấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon."));
        QCOMPARE(folderEntries(folder), QStringList{QFileInfo(note.path).fileName()});
        const QString text = readText(note.path);
        // The file already holds the full text without a flush, so create() writes it at once.
        QCOMPARE(text, note.text);
        QVERIFY(text.endsWith(QStringLiteral("để dùng trên nhiều máy.")));
        QVERIFY(text.contains(QStringLiteral("\n- Ghi chú tự lưu khi bạn gõ.\n")));
        // The query has no accents, yet it finds the title "Chào mừng đến Quillon".
        QCOMPARE(fileNames(store->filtered("chao mung den")),
                 QStringList{QFileInfo(note.path).fileName()});
    }
};

QUILLON_TEST_MAIN(NoteStoreMovingTest)
#include "NoteStoreMovingTest.moc"
