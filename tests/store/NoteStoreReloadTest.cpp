// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include "store/FolderWatch.h"

#include <QSignalSpy>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

using namespace StoreTest;

namespace {

using Change = std::function<void(NoteStore &store, const QString &folder)>;

// Five notes: two with the same time (listing order decides), one accented, one empty.
void writeFolder(const QString &folder)
{
    const QList<std::tuple<QString, QString, qint64>> files = {
        {"a.md", "# Alpha\nfirst", 1'700'000'300},
        {"b.md", "Bê\nhai", 1'700'000'200},
        {"c.md", "Xê", 1'700'000'200},
        {"d.md", "", 1'700'000'100},
        {"E.MD", "ê hoa", 1'700'000'400},
    };
    for (const auto &[name, text, time] : files) {
        writeText(folder + "/" + name, text);
        setModified(folder + "/" + name, time);
    }
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()))
        qFatal("cannot rename %s", qPrintable(from));
}

} // namespace

Q_DECLARE_METATYPE(Change)

namespace {

// Rows of one change taken by a scan and, when byName, by name.
struct Rows {
    const char *tag;
    bool byName;

    void operator<<(const Change &change) const
    {
        QTest::addRow("%s", tag) << change << false;
        if (byName)
            QTest::addRow("%s, by name", tag) << change << true;
    }
};

} // namespace

// A reload after any change equals a fresh load of the folder: the same notes with the same
// texts and times, in the same order, and the same unreadable files. A reload of an unchanged
// folder tells nobody anything.
class NoteStoreReloadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }

    void reloadEqualsFreshLoad_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("byName");
        // Each change is taken by a scan and, unless text waits for its save, by the names that
        // a watch of the folder saw.
        const auto both = [](const char *tag) { return Rows{tag, true}; };
        const auto scanOnly = [](const char *tag) { return Rows{tag, false}; };
        both("nothing") << Change([](NoteStore &, const QString &) {});
        both("new file") << Change([](NoteStore &, const QString &f) {
            writeText(f + "/n.md", "mới");
            setModified(f + "/n.md", 1'700'000'250);
        });
        both("new file, same time as two others") << Change([](NoteStore &, const QString &f) {
            writeText(f + "/bb.md", "giữa");
            setModified(f + "/bb.md", 1'700'000'200);
        });
        both("rewritten, same size, old time back") << Change([](NoteStore &, const QString &f) {
            writeText(f + "/b.md", "Bo\nhai");
            setModified(f + "/b.md", 1'700'000'200);
        });
        both("touched only") << Change(
            [](NoteStore &, const QString &f) { setModified(f + "/d.md", 1'700'000'500); });
        both("deleted") << Change(
            [](NoteStore &, const QString &f) { QVERIFY(QFile::remove(f + "/c.md")); });
        both("renamed") << Change(
            [](NoteStore &, const QString &f) { renameOver(f + "/c.md", f + "/z.md"); });
        both("replaced by rename") << Change([](NoteStore &, const QString &f) {
            writeText(f + "/.tmp", "thay");
            setModified(f + "/.tmp", 1'700'000'300);
            renameOver(f + "/.tmp", f + "/a.md");
        });
        both("made unreadable") << Change(
            [](NoteStore &, const QString &f) { writeBytes(f + "/b.md", "\xff\xfe"); });
        both("unreadable, then repaired") << Change([](NoteStore &s, const QString &f) {
            writeBytes(f + "/b.md", "\xff\xfe");
            s.reload();
            writeText(f + "/b.md", "lành");
        });
        both("folder named like a note")
            << Change([](NoteStore &, const QString &f) { QVERIFY(QDir(f).mkdir("sub.md")); });
        both("name that is not UTF-8") << Change([](NoteStore &, const QString &f) {
            const int fd = ::open((QFile::encodeName(f) + "/\xff.md").constData(),
                                  O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(::write(fd, "x", 1) == 1);
            ::close(fd);
        });
        both("hidden and other files") << Change([](NoteStore &, const QString &f) {
            writeText(f + "/.h.md", "ẩn");
            writeText(f + "/x.txt", "khác");
        });
        both("link to a note") << Change([](NoteStore &, const QString &f) {
            QVERIFY(QFile::link(f + "/a.md", f + "/link.md"));
        });
        both("dangling link") << Change([](NoteStore &, const QString &f) {
            QVERIFY(QFile::link(f + "/nowhere", f + "/gone.md"));
        });
        both("own save") << Change([](NoteStore &s, const QString &f) {
            s.update(f + "/d.md", "đã sửa");
            s.flush();
        });
        both("own new note") << Change([](NoteStore &s, const QString &) {
            QVERIFY(s.create("mới tạo"));
            s.flush();
        });
        both("own deletion") << Change(
            [](NoteStore &s, const QString &f) { s.deleteNote(f + "/b.md"); });
        scanOnly("typed, not saved")
            << Change([](NoteStore &s, const QString &f) { s.update(f + "/c.md", "chưa lưu"); });
    }

    void reloadEqualsFreshLoad()
    {
        QFETCH(Change, change);
        QFETCH(bool, byName);
        // A folder per row: a name that is not UTF-8 outlives Qt's removal of the folder.
        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("equal-") +
                                                                      QTest::currentDataTag());
        writeFolder(folder);
        // The watch is set up before the load, so that it has seen everything since.
        auto store = std::make_unique<NoteStore>(folder, NoteStore::Load::Later);
        FolderWatch watch(*store);
        store->reload();
        store->reload(); // a second look, as at the first opening
        change(*store, folder);
        if (QTest::currentTestFailed())
            return;
        if (byName) {
            const quint64 scans = store->scanCount();
            const std::optional<std::set<std::string>> names = watch.takeNames();
            QVERIFY(names);
            QVERIFY(store->refreshNames(*names, NoteStore::Reload::Always));
            QCOMPARE(store->scanCount(), scans);
        } else {
            store->reload();
        }

        const auto fresh = openStore(folder);
        QCOMPARE(fileNames(store->notes()), fileNames(fresh->notes()));
        QCOMPARE(store->notes(), fresh->notes());
        QCOMPARE(store->unreadable(), fresh->unreadable());
        QCOMPARE(store->undecodable(), fresh->undecodable());
        for (const char *query : {"hai", "e", "mới"})
            QCOMPARE(store->filtered(query), fresh->filtered(query));
        // Nothing is left that a next reload would still change.
        QSignalSpy notes(store.get(), &NoteStore::notesChanged);
        store->reload();
        QCOMPARE(notes.count(), 0);
        QCOMPARE(store->notes(), fresh->notes());
    }

    void unchangedReloadIsSilent_data()
    {
        QTest::addColumn<bool>("watched"); // the reload a watch of the folder asks for
        QTest::newRow("reload") << false;
        QTest::newRow("watch's reload") << true;
    }

    void unchangedReloadIsSilent()
    {
        QFETCH(bool, watched);
        const QString folder = TestEnvironment::instance().makeFolder("silent");
        writeFolder(folder);
        writeBytes(folder + "/bad.md", "\xff"); // an unreadable file does not count as a change
        auto store = openStore(folder);
        store->clearMessage();
        store->setSelectedID(folder + "/c.md");
        const QList<Note> before = store->notes();
        const quint64 scans = store->scanCount();

        QSignalSpy notes(store.get(), &NoteStore::notesChanged);
        QSignalSpy selection(store.get(), &NoteStore::selectedIDChanged);
        QSignalSpy message(store.get(), &NoteStore::messageChanged);
        for (int i = 0; i < 3; ++i)
            store->reload(watched ? NoteStore::Reload::IfChanged : NoteStore::Reload::Always);
        QCOMPARE(store->scanCount(), scans + 3);
        QCOMPARE(notes.count(), 0);
        QCOMPARE(selection.count(), 0);
        QCOMPARE(message.count(), 0);
        QCOMPARE(store->notes(), before);
        QCOMPARE(store->selectedID(), std::optional<QString>(folder + "/c.md"));

        // One change is seen again at once.
        writeText(folder + "/c.md", "Xe");
        setModified(folder + "/c.md", 1'700'000'200);
        store->reload(watched ? NoteStore::Reload::IfChanged : NoteStore::Reload::Always);
        QCOMPARE(notes.count(), 1);
        QCOMPARE(find(*store, folder + "/c.md")->text, QStringLiteral("Xe"));
    }

    // The note the user was looking at is deleted or renamed by another program: one short
    // message says so, whichever way the load takes the change. Other notes going, or the
    // user's own move of the folder, say nothing.
    void selectedNoteGoneIsSaid_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("change"); // remove, rename or move the folder
        QTest::addColumn<bool>("byName");
        QTest::addColumn<QString>("message"); // empty: none
        const QString gone = QStringLiteral("Ghi chú “Xê” vừa bị xoá hoặc đổi tên ở nơi khác "
                                            "(dịch vụ đồng bộ hoặc chương trình khác).");
        QTest::newRow("selected deleted") << "c.md"
                                          << "remove" << false << gone;
        QTest::newRow("selected deleted, by name") << "c.md"
                                                   << "remove" << true << gone;
        QTest::newRow("selected renamed, by name") << "c.md"
                                                   << "rename" << true << gone;
        QTest::newRow("another note deleted") << "a.md"
                                              << "remove" << false << QString();
        QTest::newRow("folder moved by the user") << "c.md"
                                                  << "move" << false << QString();
    }

    void selectedNoteGoneIsSaid()
    {
        QFETCH(QString, selected);
        QFETCH(QString, change);
        QFETCH(bool, byName);
        QFETCH(QString, message);
        const QString folder = TestEnvironment::instance().makeFolder("gone");
        writeFolder(folder);
        auto store = openStore(folder);
        store->setSelectedID(folder + "/" + selected);
        const std::set<std::string> names{"c.md", "moved.md"};
        if (change == "move") {
            const QString target = TestEnvironment::instance().makeFolder("gone-target");
            QCOMPARE(StoreTest::moveRefusal(*store, target), std::nullopt);
        } else {
            if (change == "rename")
                renameOver(folder + "/c.md", folder + "/moved.md");
            else
                QVERIFY(QFile::remove(folder + "/c.md"));
            if (byName)
                QVERIFY(store->refreshNames(names, NoteStore::Reload::IfChanged));
            else
                store->reload(NoteStore::Reload::IfChanged);
        }
        QCOMPARE(store->message(), message.isEmpty() ? std::nullopt : std::optional(message));
        QVERIFY(store->selectedID());
        QVERIFY(find(*store, *store->selectedID()));
    }

    // An edit is put in its place by the next opening: the list is sorted only then.
    void unchangedFolderResortsEdits()
    {
        const QString folder = TestEnvironment::instance().makeFolder("resort");
        writeFolder(folder);
        auto store = openStore(folder);
        const quint64 scans = store->scanCount();
        QSignalSpy notes(store.get(), &NoteStore::notesChanged);
        store->refreshUnchangedFolder();
        QCOMPARE(store->scanCount(), scans);
        QCOMPARE(notes.count(), 0);

        store->update(folder + "/d.md", "sửa");
        store->flush();
        QCOMPARE(fileNames(store->notes()).last(), QStringLiteral("d.md"));
        store->refreshUnchangedFolder(); // sorted from memory: the folder is not listed again
        QCOMPARE(store->scanCount(), scans);
        QCOMPARE(fileNames(store->notes()).first(), QStringLiteral("d.md"));
        QCOMPARE(store->notes(), openStore(folder)->notes());
        store->refreshUnchangedFolder();
        QCOMPARE(store->scanCount(), scans);
    }

    // Text and the disk's text are one buffer after a load: a note costs its text once.
    void loadedTextIsHeldOnce()
    {
        const QString folder = TestEnvironment::instance().makeFolder("once");
        writeFolder(folder);
        auto store = openStore(folder);
        writeText(folder + "/b.md", "Bê đã đổi\nhai");
        store->reload();
        for (const Note &note : store->notes()) {
            if (note.text.isEmpty())
                continue;
            QVERIFY2(note.text.constData() == note.diskText.constData(), qPrintable(note.path));
            QVERIFY(note.text.capacity() <= note.text.size() + note.text.size() / 8 + 16);
        }
    }
};

QUILLON_TEST_MAIN(NoteStoreReloadTest)
#include "NoteStoreReloadTest.moc"
