// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include "store/FolderWatch.h"

using namespace StoreTest;

namespace {

QString home()
{
    return TestEnvironment::instance().home();
}

QString defaultNotes()
{
    return TestEnvironment::instance().dataHome() + QStringLiteral("/Quillon/Notes");
}

} // namespace

// A notes folder spelled with ".", ".." or doubled slashes, remembered from an earlier run or
// chosen for a move: accepted when it standardises to a folder below the home folder or a mount
// root, and then listed, watched, written and reported in its standardised form, even when a
// component that ".." leaves does not exist.
class FolderPathTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init()
    {
        settings().clear();
        QVERIFY(QDir(home() + "/Sync").removeRecursively());
        QVERIFY(QDir(defaultNotes()).removeRecursively());
        QVERIFY(QDir().mkpath(home() + "/Sync/Notes"));
        writeText(home() + "/Sync/Notes/a.md", "alpha");
    }

    void spelledFolder_data()
    {
        // The folder the store works on: the standardised path when accepted, else the default.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("opened");
        const QString h = home();
        const QString notes = h + "/Sync/Notes";
        QTest::newRow("up out of a missing folder = ~/Sync/Notes")
            << h + "/Sync/x/../Notes/" << notes;
        QTest::newRow("dot, doubled slashes = ~/Sync/Notes") << h + "/Sync/./Notes//" << notes;
        QTest::newRow("up from the root = ~/Sync/Notes") << "/.." + h + "/Sync/Notes" << notes;
        QTest::newRow("up from the root twice = ~/Sync/Notes")
            << "/../.." + h + "/./Sync/Notes" << notes;
        QTest::newRow("out of a mount root into home = ~/Sync/Notes")
            << "/media/usb/../.." + h + "/Sync/Notes" << notes;
        QTest::newRow("above home = its parent: refused") << h + "/.." << defaultNotes();
        QTest::newRow("down and up = home itself: refused") << h + "/Notes/.." << defaultNotes();
        QTest::newRow("up from the root = home itself: refused") << "/.." + h << defaultNotes();
        QTest::newRow("out of a mount root = /etc: refused") << "/mnt/../etc" << defaultNotes();
        QTest::newRow("down and up = a mount root: refused") << "/media/usb/.." << defaultNotes();
        QTest::newRow("up from the root = /: refused") << "/.." << defaultNotes();
    }

    void spelledFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, opened);
        const bool accepted = opened != defaultNotes();
        QCOMPARE(NoteStore::isSafeFolder(path), accepted);

        // Remembered from an earlier run: opened at start.
        settings().setValue(NoteSettings::folderKey, path);
        NoteStore store(NoteSettings::chosenFolder(settings()));
        const FolderWatch watch(store);
        QCOMPARE(store.folder(), opened);
        QCOMPARE(watch.folder(), opened);
        QVERIFY(!store.folderMissing());
        QVERIFY(!store.message());
        QCOMPARE(fileNames(store.notes()), accepted ? QStringList{"a.md"} : QStringList{});
        const std::optional<Note> made = store.create("typed");
        QVERIFY(made);
        QCOMPARE(QFileInfo(made->path).path(), opened);
        QCOMPARE(readText(made->path), QStringLiteral("typed"));

        // Chosen for a move: the notes go to the standardised folder, or nowhere.
        const QString from = TestEnvironment::instance().makeFolder("from");
        writeText(from + "/b.md", "beta");
        auto mover = openStore(from);
        QCOMPARE(StoreTest::moveRefusal(*mover, path).has_value(), !accepted);
        if (!accepted) {
            QCOMPARE(mover->folder(), from);
            QCOMPARE(folderEntries(from), QStringList{"b.md"});
            return;
        }
        QCOMPARE(mover->folder(), opened);
        QCOMPARE(readText(opened + "/b.md"), QStringLiteral("beta"));
        QCOMPARE(mover->notes().size(), 3); // a.md, the typed note and b.md
        for (const Note &note : mover->notes())
            QCOMPARE(QFileInfo(note.path).path(), opened);
        mover->update(opened + "/b.md", "beta, edited");
        mover->flush();
        QCOMPARE(readText(opened + "/b.md"), QStringLiteral("beta, edited"));
        QVERIFY(!mover->message());
    }
};

QUILLON_TEST_MAIN(FolderPathTest)
#include "FolderPathTest.moc"
