// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include "store/FolderWatch.h"

#include <QSignalSpy>

#include <unistd.h>

using namespace StoreTest;

namespace {

// Checks how a note store behaves when its folder is absent at the start, vanishes while the store
// is open, or turns up later. The cases lay out a folder state on disk, open a store on it, and
// compare its list, selection and message with what is really there. Chosen folders must be left
// unmade and reported, while the default folder is made again. Settings and the default folder are
// shared between cases, so init resets both before each test and data row. Cases with a
// FolderWatch wait for the event loop, up to waitMs; the others call reload or refreshFromDisk and
// check at once.
constexpr int waitMs = 10000;

// Compared as a whole with the store's message, so a change of wording there has to be made here
// too.
QString missingText(const QString &folder)
{
    return QStringLiteral(
               "Không tìm thấy thư mục ghi chú “%1”. Có thể ổ đĩa chưa được gắn hoặc dịch "
               "vụ đồng bộ chưa tạo thư mục. Hãy gắn ổ hoặc chọn thư mục khác bằng “Đổi "
               "thư mục lưu ghi chú…”.")
        .arg(folder);
}

// Spelled out from the data home instead of asking NoteStore, so that comparing it with the
// store's own default folder proves something.
QString defaultNotes()
{
    return TestEnvironment::instance().dataHome() + QStringLiteral("/Quillon/Notes");
}

// Everything below root, as relative paths: what a store must not add to.
QStringList tree(const QString &root)
{
    QStringList all;
    // System is needed to list a link whose target does not exist, and Hidden to list dot files.
    // Links are not followed, so a link counts as one entry.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(QDir(root).relativeFilePath(it.next()));
    // QDirIterator promises no order, and the lists are compared element by element.
    all.sort();
    return all;
}

} // namespace

// A notes folder that is not there: a drive that is not mounted, a sync folder not made yet.
class NoteStoreMissingFolderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init()
    {
        settings().clear();
        QDir(defaultNotes()).removeRecursively();
    }

    void missingAtStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("chosen folder, parent there (a mount point)") << "chosen";
        QTest::newRow("chosen folder, parent missing too") << "deep";
        QTest::newRow("link to a folder that is not there") << "link";
    }

    void missingAtStart()
    {
        QFETCH(QString, kind);
        const QString root = TestEnvironment::instance().makeFolder("missing-" + kind);
        QString folder = root + "/usb/Notes";
        // The "deep" row takes neither branch: root stays empty, so even the parent "usb" is
        // missing.
        if (kind == "chosen") {
            QVERIFY(QDir().mkpath(root + "/usb"));
        } else if (kind == "link") {
            // The link itself exists but its target does not, so the tree before opening is just
            // "Notes".
            folder = root + "/Notes";
            QVERIFY(::symlink(QFile::encodeName(root + "/drive/Notes").constData(),
                              QFile::encodeName(folder).constData()) == 0);
        }
        // Taken before the store opens, so that whatever opening adds shows up as a difference.
        const QStringList before = tree(root);

        auto store = openStore(folder);
        QVERIFY(store->folderMissing());
        QCOMPARE(store->message(), std::optional<QString>(missingText(folder)));
        QVERIFY(store->notes().isEmpty());
        QVERIFY(!store->selectedID());
        QCOMPARE(tree(root), before); // nothing made: no folder, no welcome note
        // exists() follows links, so it is false for the dangling link as well; that the link is
        // still in place is shown by the tree comparison.
        QVERIFY(!QFileInfo::exists(folder));
        // The store keeps the chosen path and does not fall back to the default folder.
        QCOMPARE(store->folder(), folder);

        // Still away at the next refreshes: told once, not again.
        store->clearMessage();
        store->reload();
        store->refreshFromDisk();
        QVERIFY(!store->message());
        QVERIFY(store->folderMissing());
        QCOMPARE(tree(root), before);
    }

    // Unlike a chosen folder, the default one is created without a message, both when the store is
    // constructed and when a reload finds it gone.
    void defaultFolderIsMadeAgain()
    {
        QVERIFY(!QFileInfo::exists(defaultNotes()));
        NoteStore store(NoteStore::defaultFolder());
        QCOMPARE(store.folder(), defaultNotes());
        QVERIFY(QFileInfo(defaultNotes()).isDir());
        QVERIFY(!store.folderMissing());
        QVERIFY(!store.message());

        QVERIFY(QDir(defaultNotes()).removeRecursively());
        store.reload();
        QVERIFY(QFileInfo(defaultNotes()).isDir());
        QVERIFY(!store.folderMissing());
        QVERIFY(!store.message());
    }

    void listComesBackWhenTheFolderAppears_data()
    {
        QTest::addColumn<bool>("watched");
        QTest::newRow("at the next refresh") << false;
        QTest::newRow("through the folder watch") << true;
    }

    void listComesBackWhenTheFolderAppears()
    {
        QFETCH(bool, watched);
        const QString root =
            TestEnvironment::instance().makeFolder(watched ? "appears-w" : "appears");
        // "drive" is missing too, so the watch has to notice a folder whose parent does not exist
        // yet.
        const QString folder = root + "/drive/Notes";
        auto store = openStore(folder);
        // Declared after the store, so it is destroyed first.
        std::unique_ptr<FolderWatch> watch;
        if (watched)
            watch = std::make_unique<FolderWatch>(*store);
        QVERIFY(store->folderMissing());
        QCOMPARE(store->message(), std::optional<QString>(missingText(folder)));

        // The drive mounts with its notes.
        QVERIFY(QDir().mkpath(root + "/drive/.staging"));
        // The note is written into a staging folder that is then renamed, so "Notes" appears in
        // one step with a.md already inside. Creating "Notes" first would let the watch see it
        // empty.
        writeText(root + "/drive/.staging/a.md", "alpha");
        QVERIFY(QDir().rename(root + "/drive/.staging", folder));
        if (watched) {
            // No store call here: the list may change only because the watch reacts while the
            // event loop runs.
            QTRY_COMPARE_WITH_TIMEOUT(fileNames(store->notes()), QStringList{"a.md"}, waitMs);
        } else {
            store->refreshFromDisk();
            QCOMPARE(fileNames(store->notes()), QStringList{"a.md"});
        }
        QVERIFY(!store->folderMissing());
        QCOMPARE(store->selectedID(), std::optional<QString>(folder + "/a.md"));
        QVERIFY(!store->message()); // it said the folder is missing: no longer true

        // Unmounted again: the notes go from the list, and the user is told again.
        QVERIFY(QDir(root + "/drive").removeRecursively());
        if (watched) {
            QTRY_VERIFY_WITH_TIMEOUT(store->folderMissing(), waitMs);
        } else {
            store->refreshFromDisk();
        }
        // There is no further wait, so list, selection and message must already have changed by
        // the time folderMissing() turns true.
        QVERIFY(store->notes().isEmpty());
        QVERIFY(!store->selectedID());
        QCOMPARE(store->message(), std::optional<QString>(missingText(folder)));
        QVERIFY(!QFileInfo::exists(folder));
    }

    void emptyFolderAppearing()
    {
        // Nothing to list either way, yet the store must learn that the folder is back.
        const QString folder = TestEnvironment::instance().makeFolder("appears-empty") + "/Notes";
        auto store = openStore(folder);
        FolderWatch watch(*store);
        QVERIFY(store->folderMissing());
        QVERIFY(QDir().mkpath(folder));
        QTRY_VERIFY_WITH_TIMEOUT(!store->folderMissing(), waitMs);
        QVERIFY(!store->message());
    }

    void otherMessageStays()
    {
        const QString folder = TestEnvironment::instance().makeFolder("other-message") + "/Notes";
        auto store = openStore(folder);
        // With the first message cleared, whatever is there after the reload can only come from
        // that reload.
        store->clearMessage();
        QVERIFY(QDir().mkpath(folder));
        // The byte 0xff never occurs in valid UTF-8, so the file cannot be read as text.
        writeBytes(folder + "/bad.md", "\xff");
        store->reload();
        // Only the missing-folder message is withdrawn; news about the folder's files stays.
        QVERIFY(store->message());
        QVERIFY(store->message()->startsWith("1 file .md"));
    }

    void createIsRefusedWhileMissing()
    {
        const QString root = TestEnvironment::instance().makeFolder("create-missing");
        const QString folder = root + "/usb/Notes";
        QVERIFY(QDir().mkpath(root + "/usb"));
        auto store = openStore(folder);
        store->clearMessage();
        QSignalSpy changes(store.get(), &NoteStore::notesChanged);

        QCOMPARE(store->create("typed"), std::nullopt);
        QCOMPARE(store->message(),
                 std::optional<QString>(QStringLiteral("Không tạo được ghi chú: không tìm thấy thư "
                                                       "mục ghi chú “%1”")
                                            .arg(folder)));
        QVERIFY(store->notes().isEmpty());
        // A refused create must not announce a change to the list.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(tree(root), QStringList{"usb"});
        store->flush(); // nothing held back to be written later either
        QCOMPARE(tree(root), QStringList{"usb"});

        // No reload or refresh comes between: create must find out by itself that the folder is
        // back.
        QVERIFY(QDir().mkpath(folder));
        const std::optional<Note> made = store->create("typed");
        QVERIFY(made);
        QCOMPARE(readText(made->path), QStringLiteral("typed"));
    }

    void welcomeOnlyOnTheFirstStart_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("welcome");
        // The value expected under welcomeShownKey afterwards. An invalid QVariant means that the
        // key was not written, as when the chosen folder is missing.
        QTest::addColumn<QVariant>("remembered");
        QTest::newRow("first start, empty default folder") << "first" << true << QVariant(true);
        QTest::newRow("later start, folder emptied by the user")
            << "emptied" << false << QVariant(true);
        QTest::newRow("earlier user with notes") << "has notes" << false << QVariant(true);
        QTest::newRow("earlier user, chosen folder empty")
            << "chosen empty" << false << QVariant(true);
        QTest::newRow("chosen folder missing") << "chosen missing" << false << QVariant();
    }

    void welcomeOnlyOnTheFirstStart()
    {
        QFETCH(QString, situation);
        QFETCH(bool, welcome);
        QFETCH(QVariant, remembered);
        QString folder = defaultNotes();
        if (situation == "emptied") {
            settings().setValue(NoteSettings::welcomeShownKey, true);
        } else if (situation == "has notes") {
            QVERIFY(QDir().mkpath(folder));
            writeText(folder + "/mine.md", "mine");
        } else if (situation.startsWith("chosen")) {
            // mid(7) cuts off "chosen ", so "chosen empty" gives the folder name "welcome-empty".
            folder =
                TestEnvironment::instance().makeFolder("welcome-" + situation.mid(7)) + "/Notes";
            if (situation == "chosen empty")
                QVERIFY(QDir().mkpath(folder));
            settings().setValue(NoteSettings::folderKey, folder);
        }
        const QStringList before = folderEntries(folder);

        QSettings stored = settings();
        NoteStore store(NoteSettings::chosenFolder(stored));
        NoteSettings::welcomeOnFirstStart(stored, store);
        if (welcome) {
            const QStringList files = folderEntries(folder);
            QCOMPARE(files.size(), 1);
            QVERIFY(readText(folder + "/" + files.first()).startsWith("# Chào mừng đến Quillon\n"));
            QCOMPARE(fileNames(store.notes()), files);
        } else {
            QCOMPARE(folderEntries(folder), before);
        }
        QCOMPARE(settings().value(NoteSettings::welcomeShownKey), remembered);
        // Reads as: if the folder exists, the situation is not "chosen missing". The welcome step
        // must not create a missing folder.
        QVERIFY(!QFileInfo::exists(folder) || situation != "chosen missing");

        // Asked again at the same or a later start, with the folder emptied: nothing more.
        for (const QString &name : folderEntries(folder))
            QVERIFY(QFile::remove(folder + "/" + name));
        QSettings later = settings();
        NoteStore again(NoteSettings::chosenFolder(later));
        NoteSettings::welcomeOnFirstStart(later, again);
        // In the "first" row the remembered key now prevents a second welcome note, although the
        // default folder is empty again. In "chosen missing" the key is still unset, and the
        // absent folder counts as having no entries.
        QCOMPARE(folderEntries(folder), QStringList());
    }
};

QUILLON_TEST_MAIN(NoteStoreMissingFolderTest)

#include "NoteStoreMissingFolderTest.moc"
