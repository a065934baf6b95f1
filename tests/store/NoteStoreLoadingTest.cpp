// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include <QSignalSpy>

using namespace StoreTest;

namespace {

// The message about unreadable files, naming the first few of them.
QString unreadable(int count, const QString &names)
{
    // The count is filled in before the names, so a file name that itself holds something like
    // "%1" is inserted last and never taken for a placeholder.
    return QStringLiteral("%1 file .md không đọc được (không phải UTF-8) nên không hiện trong danh "
                          "sách. File vẫn nằm nguyên trong thư mục. %2")
        .arg(count)
        .arg(names);
}

} // namespace

// Each test makes its own folder, fills it, opens a store on it and then compares the store's
// list, selection, search results or message with what the disk holds. The stores are local
// variables, so one is gone before the next test or data row starts. Several tests set file times
// by hand, because the order of the list depends on them and files written in quick succession
// could otherwise land in any order.
class NoteStoreLoadingTest : public QObject {
    Q_OBJECT

private slots:
    // The expected messages here are Vietnamese texts, so the language is set before a store can
    // produce one.
    void initTestCase() { useVietnamese(); }
    // Qt Test calls this before each test function and each data row, so settings left by one row
    // do not reach the next.
    void init() { settings().clear(); }

    // The extension counts in any mix of capitals. Hidden files, other extensions, a bare "md" and
    // files in subfolders are passed over in silence, while a folder whose name ends in .md is
    // reported as unreadable.
    void whatCountsAsNote()
    {
        const QString folder = TestEnvironment::instance().makeFolder("what");
        writeText(folder + "/b.md", "bee");
        writeText(folder + "/A.MD", "capitals");
        writeText(folder + "/c.Md", "mixed");
        writeText(folder + "/.hidden.md", "hidden");
        writeText(folder + "/x.txt", "other");
        writeText(folder + "/md", "no extension");
        writeText(folder + "/x.md.bak", "backup");
        QDir(folder).mkpath("sub");
        writeText(folder + "/sub/inner.md", "inside");
        QDir(folder).mkpath("dir.md");
        // With equal times the list falls back to name order, which puts A.MD first; the checks on
        // the first note below rely on that.
        for (const QString &name : folderEntries(folder))
            setModified(folder + "/" + name, 1700000000);

        auto store = openStore(folder);
        QCOMPARE(fileNames(store->notes()), QStringList({"A.MD", "b.md", "c.Md"}));
        QCOMPARE(store->unreadable(), QStringList{folder + "/dir.md"});
        QCOMPARE(store->message(), std::optional<QString>(unreadable(1, "Tên file: dir.md.")));
        const Note &first = store->notes().first();
        QCOMPARE(first.text, QStringLiteral("capitals"));
        // Right after a load the text being edited and the text known to be on disk are the same,
        // and so are the two times.
        QCOMPARE(first.diskText, first.text);
        QCOMPARE(first.modified, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        QCOMPARE(first.diskModified, first.modified);
    }

    // What has been announced is remembered apart from what is unreadable now: unreadable()
    // follows each reload, but a file is named in a message just once.
    void unreadableAnnouncedOnce()
    {
        const QString folder = TestEnvironment::instance().makeFolder("unreadable");
        writeText(folder + "/good.md", "fine");
        // Three ways to break UTF-8: a byte that never occurs in it, a slash spelled in two bytes,
        // and an encoded surrogate. A lenient decoder might let the last two through. The space
        // after \xfe also matters to the compiler, since the letters of "bad" are hexadecimal
        // digits and would join the escape.
        const QByteArray bad[] = {"\xff\xfe bad", "overlong \xc0\xaf", "surrogate \xed\xa0\x80"};
        writeBytes(folder + "/1.md", bad[0]);
        writeBytes(folder + "/2.md", bad[1]);
        writeBytes(folder + "/3.md", bad[2]);

        auto store = openStore(folder);
        QCOMPARE(fileNames(store->notes()), QStringList{"good.md"});
        QCOMPARE(store->unreadable(),
                 QStringList({folder + "/1.md", folder + "/2.md", folder + "/3.md"}));
        QCOMPARE(store->message(),
                 std::optional<QString>(unreadable(3, "Tên các file: 1.md, 2.md, 3.md.")));
        QCOMPARE(readBytes(folder + "/2.md"), bad[1]); // left untouched

        // A message stays until it is cleared, and would hide the next one; each step therefore
        // clears it first.
        store->clearMessage();
        // A continuation byte with no lead byte. The message then counts 1, the new file, although
        // unreadable() lists 4.
        writeBytes(folder + "/4.md", "\x80");
        store->reload();
        QCOMPARE(store->message(), std::optional<QString>(unreadable(1, "Tên file: 4.md.")));
        QCOMPARE(store->unreadable().size(), 4);

        store->clearMessage();
        store->reload();
        QVERIFY(!store->message());

        // Repaired and broken again: still announced only once per run.
        writeText(folder + "/1.md", "repaired");
        // The repaired file joins good.md, which makes two notes, and leaves the unreadable list
        // until it is broken again below.
        store->reload();
        QCOMPARE(store->notes().size(), 2);
        writeBytes(folder + "/1.md", bad[0]);
        store->reload();
        QVERIFY(!store->message());
        QCOMPARE(store->unreadable().size(), 4);
    }

    // The message names the files a user has to look for, the first few by name.
    void unreadableNamesTheFirstFew_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("names");
        QTest::newRow("one") << QStringList{"2026-12-01 08.15.md"}
                             << "Tên file: 2026-12-01 08.15.md.";
        // The files are written out of order, so the expected names show that the message sorts
        // them rather than taking them as created.
        QTest::newRow("three, in name order")
            << QStringList{"c.md", "A.md", "b.md"} << "Tên các file: A.md, b.md, c.md.";
        // At most three names are given: with 5 files, 1.md to 3.md are named and 5 - 3 = 2 are
        // only counted.
        QTest::newRow("five: three and the count of the rest")
            << QStringList{"5.md", "4.md", "3.md", "2.md", "1.md"}
            << "Tên các file: 1.md, 2.md, 3.md và 2 file khác.";
    }

    void unreadableNamesTheFirstFew()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, names);
        const QString folder = TestEnvironment::instance().makeFolder("named");
        for (const QString &file : std::as_const(files))
            writeBytes(folder + "/" + file, "\xff not UTF-8");
        auto store = openStore(folder);
        // The number at the head of the message is the full count, 5 in the last row, not the
        // number of files named.
        QCOMPARE(store->message(), std::optional<QString>(unreadable(int(files.size()), names)));
    }

    // A message still on show is not replaced by a later one. The files found meanwhile count as
    // announced all the same, so clearing the first message does not bring up theirs.
    void firstMessageWins()
    {
        const QString folder = TestEnvironment::instance().makeFolder("first-wins");
        writeBytes(folder + "/1.md", "\xff");
        auto store = openStore(folder);
        const std::optional<QString> first(unreadable(1, "Tên file: 1.md."));
        QCOMPARE(store->message(), first);
        writeBytes(folder + "/2.md", "\xff");
        writeBytes(folder + "/3.md", "\xff");
        store->reload();
        QCOMPARE(store->message(), first);
        store->clearMessage();
        store->reload(); // 2 and 3 were counted when they were found
        QVERIFY(!store->message());
    }

    // Notes are sorted newest first and by name where times are equal. The selection survives a
    // reload as long as its note does; otherwise it moves to the top note, or to none when the
    // list is empty.
    void sortAndSelection()
    {
        const QString folder = TestEnvironment::instance().makeFolder("sort");
        // The numbers are seconds added to a base time: b.md is newest, a.md oldest, and c.md,
        // d.md and e.md tie at 2000, so their names decide.
        const QList<std::pair<QString, qint64>> files = {
            {"a.md", 1000}, {"b.md", 3000}, {"c.md", 2000}, {"d.md", 2000}, {"e.md", 2000}};
        for (const auto &[name, time] : files) {
            writeText(folder + "/" + name, name);
            setModified(folder + "/" + name, 1700000000 + time);
        }
        auto store = openStore(folder);
        QCOMPARE(fileNames(store->notes()), QStringList({"b.md", "c.md", "d.md", "e.md", "a.md"}));
        QCOMPARE(store->selectedID(), std::optional<QString>(folder + "/b.md"));

        // The spy starts after the load, so the first automatic selection of b.md is not counted.
        QSignalSpy selection(store.get(), &NoteStore::selectedIDChanged);
        store->setSelectedID(folder + "/d.md");
        store->reload();
        QCOMPARE(store->selectedID(), std::optional<QString>(folder + "/d.md"));
        QVERIFY(!store->message());

        QFile::remove(folder + "/d.md");
        store->reload();
        QCOMPARE(store->selectedID(), std::optional<QString>(folder + "/b.md"));
        // One signal for choosing d.md and one for falling back to b.md. The reload in between,
        // which kept d.md, must not have sent any.
        QCOMPARE(selection.count(), 2);

        // An ID that belongs to no note is dropped by the next reload just like that of a deleted
        // note.
        store->setSelectedID(QStringLiteral("/elsewhere/x.md"));
        store->reload();
        QCOMPARE(store->selectedID(), std::optional<QString>(folder + "/b.md"));

        for (const auto &[name, time] : files)
            QFile::remove(folder + "/" + name);
        store->reload();
        QVERIFY(store->notes().isEmpty());
        QVERIFY(!store->selectedID());
    }

    void missingFolderIsNotCreated()
    {
        // A chosen folder is never made by a load (see NoteStoreMissingFolderTest for more).
        const QString folder = TestEnvironment::instance().makeFolder("missing") + "/deeper/Notes";
        auto store = openStore(folder);
        QVERIFY(!QFileInfo::exists(folder));
        // The absence is reported twice, as a state and as a message, so an empty list cannot be
        // mistaken for an empty folder.
        QVERIFY(store->folderMissing());
        QVERIFY(store->notes().isEmpty());
        QVERIFY(!store->selectedID());
        QVERIFY(store->message());
    }

    // A path that exists but is a plain file gives an empty list without a message, unlike a
    // missing folder, and the file keeps its content.
    void folderThatIsAFile()
    {
        const QString parent = TestEnvironment::instance().makeFolder("is-a-file");
        writeText(parent + "/Notes", "not a folder");
        auto store = openStore(parent + "/Notes");
        QVERIFY(store->notes().isEmpty());
        QVERIFY(!store->message());
        QCOMPARE(readText(parent + "/Notes"), QStringLiteral("not a folder"));
    }

    // A reload may skip reading a file the store has seen unchanged, so every kind of outside
    // change must still be picked up, also one that keeps the size and puts the time back.
    void reloadSeesOutsideChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("same size, old time restored") << "rewrite";
        QTest::newRow("replaced by rename") << "rename";
        QTest::newRow("after the store's own save") << "after-save";
    }

    // Old and new text are four bytes long in each row, and the time is put back, so a store that
    // compared only size and modification time would keep showing the old text.
    void reloadSeesOutsideChanges()
    {
        QFETCH(QString, change);
        const QString folder = TestEnvironment::instance().makeFolder("outside");
        const QString note = folder + "/a.md";
        writeText(note, "aaaa");
        setModified(note, 1'700'000'000);
        auto store = openStore(folder);
        if (change == "after-save") {
            store->update(note, "mine");
            store->flush();
            // The time is restored to the nanosecond; whole seconds alone would leave a difference
            // that gives the change away.
            const struct timespec saved = modifiedOf(note);
            writeText(note, "bbbb");
            setModified(note, saved.tv_sec, saved.tv_nsec);
        } else if (change == "rewrite") {
            writeText(note, "bbbb");
            setModified(note, 1'700'000'000);
        } else {
            writeText(folder + "/.tmp", "bbbb");
            setModified(folder + "/.tmp", 1'700'000'000);
            // QFile::rename does not replace an existing file, so the note is removed first. The
            // new file brings its own inode, with the size and time of the old one.
            QVERIFY(QFile::remove(note) && QFile::rename(folder + "/.tmp", note));
        }
        store->reload();
        QCOMPARE(store->notes().first().text, QStringLiteral("bbbb"));
        // Search has to find the new text too, not something remembered from before the reload.
        QCOMPARE(store->filtered("bbbb").size(), 1);
    }

    // While typed text waits to be saved, a refresh leaves the list alone: b.md does not appear
    // and "typing" is not overwritten by the "old" still on disk. Once flush() has written the
    // text, the same call picks up both files.
    void refreshWaitsForPendingSave()
    {
        const QString folder = TestEnvironment::instance().makeFolder("refresh");
        writeText(folder + "/a.md", "old");
        auto store = openStore(folder);
        store->update(folder + "/a.md", "typing");
        writeText(folder + "/b.md", "from elsewhere");
        store->refreshFromDisk();
        QCOMPARE(fileNames(store->notes()), QStringList{"a.md"});
        QCOMPARE(store->notes().first().text, QStringLiteral("typing"));

        store->flush();
        store->refreshFromDisk();
        QCOMPARE(store->notes().size(), 2);
        QCOMPARE(readText(folder + "/a.md"), QStringLiteral("typing"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        // This order is that of the file times set in search(), newest first; results keep the
        // order of the list.
        const QStringList all = {"welcome.md", "road.md", "plain.md", "words.md", "wide.md"};
        QTest::newRow("empty") << "" << all;
        // The ideographic space U+3000 counts as blank as well, and a query of blanks alone finds
        // everything.
        QTest::newRow("spaces only") << "  \t\u3000 " << all;
        QTest::newRow("without accents") << "chao mung den" << QStringList{"welcome.md"};
        QTest::newRow("capitals with accents") << "CHÀO MỪNG ĐẾN" << QStringList{"welcome.md"};
        QTest::newRow("lower case with accents") << "chào mừng đến" << QStringList{"welcome.md"};
        QTest::newRow("surrounding blanks trimmed") << "\tchao\u00a0" << QStringList{"welcome.md"};
        // The line break stays part of the query. In welcome.md "mừng" is followed by a space, so
        // "mung" with a line break finds nothing.
        QTest::newRow("line break not trimmed") << "mung\n" << QStringList{};
        // Unlike the other accented letters, đ does not decompose into d plus a mark in Unicode,
        // so it needs rows of its own, in both directions.
        QTest::newRow("đ finds d") << "đuong" << QStringList{"road.md", "plain.md"};
        QTest::newRow("Đ finds d") << "ĐƯỜNG" << QStringList{"road.md", "plain.md"};
        QTest::newRow("d finds đ") << "duong di" << QStringList{"road.md", "plain.md"};
        // Spaces inside the query are compared as they are: one space finds only words.md, two
        // only wide.md.
        QTest::newRow("two words, one space") << "hai tu" << QStringList{"words.md"};
        QTest::newRow("two words, two spaces") << "hai  tu" << QStringList{"wide.md"};
        QTest::newRow("file name only") << "welcome" << QStringList{};
        QTest::newRow("no match") << "xyz" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, query);
        const QString folder = TestEnvironment::instance().makeFolder("search");
        const QList<std::pair<QString, QString>> files = {
            {"welcome.md", "# Chào mừng đến Quillon\nBấm"},
            {"road.md", "Đường đi"},
            {"plain.md", "duong di khac"},
            {"words.md", "có hai từ ở đây"},
            {"wide.md", "hai  từ"},
        };
        qint64 time = 1700000000;
        for (const auto &[name, text] : files) {
            writeText(folder + "/" + name, text);
            // Each file is one second older than the one before, from 1700000000 down to
            // 1699999996, which keeps the list in the order written here.
            setModified(folder + "/" + name, time--);
        }
        auto store = openStore(folder);
        QTEST(fileNames(store->filtered(query)), "found");
    }

    void searchFollowsChanges()
    {
        const QString folder = TestEnvironment::instance().makeFolder("search-changes");
        writeText(folder + "/a.md", "táo");
        writeText(folder + "/b.md", "lê");
        setModified(folder + "/a.md", 1700000002);
        setModified(folder + "/b.md", 1700000001);
        auto store = openStore(folder);
        QCOMPARE(fileNames(store->filtered("tao")), QStringList{"a.md"});

        // The two signals are told apart: editing one note's text sends noteChanged with its path,
        // not notesChanged, which stands for changes to the list.
        QSignalSpy structural(store.get(), &NoteStore::notesChanged);
        QSignalSpy oneNote(store.get(), &NoteStore::noteChanged);
        store->update(folder + "/b.md", "táo chín");
        QCOMPARE(structural.count(), 0);
        QCOMPARE(oneNote.count(), 1);
        QCOMPARE(oneNote.first().first().toString(), folder + "/b.md");
        // The edited b.md is found at once, before any save, but stays below a.md: an update does
        // not sort the list again.
        QCOMPARE(fileNames(store->filtered("tao")), QStringList({"a.md", "b.md"}));
        QCOMPARE(fileNames(store->filtered("le")), QStringList{});
        // The typed text is written first, so that the reload below meets no pending save.
        store->flush();

        writeText(folder + "/a.md", "cam");
        store->reload();
        QCOMPARE(fileNames(store->filtered("tao")), QStringList{"b.md"});
        QCOMPARE(fileNames(store->filtered("cam")), QStringList{"a.md"});

        // A new note stays at the top, unsorted, and keeps that place in results.
        store->create("táo mới");
        QCOMPARE(store->filtered("tao").size(), 2);
        QCOMPARE(store->filtered("tao").first().text, QStringLiteral("táo mới"));
        QCOMPARE(store->filtered("").first().text, QStringLiteral("táo mới"));
    }
};

// The .moc file is included after the class because Q_OBJECT is used in a source file, not a
// header.
QUILLON_TEST_MAIN(NoteStoreLoadingTest)
#include "NoteStoreLoadingTest.moc"
