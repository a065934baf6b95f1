// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include "store/FolderWatch.h"

#include <QSignalSpy>

#include <cstdio>

using namespace StoreTest;

namespace {

constexpr int waitMs = 10000;

QStringList sortedNames(const NoteStore &store)
{
    QStringList names = fileNames(store.notes());
    names.sort();
    return names;
}

QString textOf(const NoteStore &store, const QString &path)
{
    const Note *note = find(store, path);
    return note ? note->text : QStringLiteral("<none>");
}

// The way another program replaces a file: written beside it under a hidden name, renamed over.
void replaceFile(const QString &path, const QString &text)
{
    const QString temporary = QFileInfo(path).path() + QStringLiteral("/.sync-tmp");
    writeText(temporary, text);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()))
        qFatal("cannot rename over %s", qPrintable(path));
}

void renamePath(const QString &from, const QString &to)
{
    // rename(2) also puts a folder in place of an empty one, which QDir::rename refuses.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()))
        qFatal("cannot rename %s", qPrintable(from));
}

} // namespace

// A store with a watch on its folder, on real files changed behind the store's back.
class FolderWatchTest : public QObject {
    Q_OBJECT

    QString m_folder;
    std::unique_ptr<NoteStore> m_store;
    std::unique_ptr<FolderWatch> m_watch;

    QString filePath(const QString &name) const { return m_folder + u'/' + name; }

    // a.md (newer) and b.md in a fresh folder, loaded and watched.
    void openWatched(const QString &name)
    {
        m_folder = TestEnvironment::instance().makeFolder(name);
        writeText(filePath("a.md"), "alpha");
        writeText(filePath("b.md"), "beta");
        setModified(filePath("a.md"), 1'700'000'002);
        setModified(filePath("b.md"), 1'700'000'001);
        m_store = openStore(m_folder);
        m_watch = std::make_unique<FolderWatch>(*m_store);
        QCOMPARE(fileNames(m_store->notes()), QStringList({"a.md", "b.md"}));
        QVERIFY(m_watch->watchesFolder());
    }

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    void cleanup()
    {
        m_watch.reset();
        m_store.reset();
    }

    void rewrittenNoteIsReadAgain_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("written in place") << true;
        QTest::newRow("replaced by a rename") << false;
    }

    void rewrittenNoteIsReadAgain()
    {
        QFETCH(bool, inPlace);
        openWatched("rewritten");
        const quint64 writes = NoteFiles::writeCount();
        QSignalSpy changes(m_store.get(), &NoteStore::notesChanged);
        if (inPlace)
            writeText(filePath("b.md"), "beta from elsewhere");
        else
            replaceFile(filePath("b.md"), "beta from elsewhere");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(*m_store, filePath("b.md")),
                                  QStringLiteral("beta from elsewhere"), waitMs);
        QVERIFY(changes.size() >= 1);
        // Reading is no edit: nothing to save, nothing written.
        QCOMPARE(m_store->pendingCount(), 0);
        QCOMPARE(NoteFiles::writeCount(), writes);
        QTRY_VERIFY(m_watch->isIdle());
    }

    void listFollowsFiles_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("new file") << "add" << QStringList{"a.md", "b.md", "c.md"};
        QTest::newRow("new file, capital extension")
            << "add upper" << QStringList{"C.MD", "a.md", "b.md"};
        QTest::newRow("file removed") << "remove" << QStringList{"a.md"};
        QTest::newRow("file renamed") << "rename" << QStringList{"a.md", "d.md"};
        QTest::newRow("renamed from another extension")
            << "rename in" << QStringList{"a.md", "b.md", "e.md"};
    }

    void listFollowsFiles()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, listed);
        openWatched("list");
        if (change == "add") {
            writeText(filePath("c.md"), "gamma");
        } else if (change == "add upper") {
            writeText(filePath("C.MD"), "gamma");
        } else if (change == "remove") {
            QVERIFY(QFile::remove(filePath("b.md")));
        } else if (change == "rename") {
            renamePath(filePath("b.md"), filePath("d.md"));
        } else {
            writeText(filePath("e.txt"), "epsilon");
            renamePath(filePath("e.txt"), filePath("e.md"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(sortedNames(*m_store), listed, waitMs);
    }

    void folderComesBack_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted and created again") << true;
        QTest::newRow("moved away and back") << false;
    }

    void folderComesBack()
    {
        QFETCH(bool, deleted);
        openWatched("comes-back");
        const QString away = m_folder + QStringLiteral("-away");
        if (deleted)
            QVERIFY(QDir(m_folder).removeRecursively());
        else
            renamePath(m_folder, away);
        QTRY_VERIFY_WITH_TIMEOUT(m_store->notes().isEmpty(), waitMs);

        if (deleted) {
            QVERIFY(QDir().mkpath(m_folder));
            writeText(filePath("a.md"), "alpha again");
            QTRY_COMPARE_WITH_TIMEOUT(sortedNames(*m_store), QStringList{"a.md"}, waitMs);
        } else {
            renamePath(away, m_folder);
            QTRY_COMPARE_WITH_TIMEOUT(sortedNames(*m_store), QStringList({"a.md", "b.md"}), waitMs);
        }
        // Watched again, not only found once: a later change shows too.
        QTRY_VERIFY_WITH_TIMEOUT(m_watch->watchesFolder(), waitMs);
        writeText(filePath("c.md"), "gamma");
        QTRY_VERIFY_WITH_TIMEOUT(sortedNames(*m_store).contains("c.md"), waitMs);
    }

    // A save that failed because the folder was away (or something stood in the note's place)
    // is tried again as soon as the watch sees the folder back, not only at the next flush.
    void failedSaveRetriedWhenFolderIsBack_data()
    {
        QTest::addColumn<bool>("folderMoved");
        QTest::newRow("folder moved away and back") << true;
        QTest::newRow("a folder in the note's place, then removed") << false;
    }

    void failedSaveRetriedWhenFolderIsBack()
    {
        QFETCH(bool, folderMoved);
        openWatched(folderMoved ? "retry-moved" : "retry-obstacle");
        const QString path = filePath("a.md");
        const QString away = m_folder + QStringLiteral("-away");
        if (folderMoved) {
            renamePath(m_folder, away);
        } else {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        }
        m_store->update(path, "typed while away");
        QTRY_VERIFY_WITH_TIMEOUT(m_store->hasFailedSave(), waitMs);
        QVERIFY(m_store->message()->startsWith(QStringLiteral("Không lưu được ghi chú: ")));
        // What the watch saw so far is taken; the text is still only in memory.
        QTRY_VERIFY_WITH_TIMEOUT(m_watch->isIdle(), waitMs);
        QVERIFY(m_store->hasFailedSave());
        QVERIFY(!QFileInfo(path).isFile());

        if (folderMoved)
            renamePath(away, m_folder);
        else
            QVERIFY(QDir().rmdir(path));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).isFile() && readText(path) == "typed while away",
                                 waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->hasUnsavedText(), waitMs);
        QVERIFY(!m_store->message()); // no longer true, so no longer said
        QCOMPARE(sortedNames(*m_store), QStringList({"a.md", "b.md"}));
        QCOMPARE(find(*m_store, path)->diskText, QStringLiteral("typed while away"));
    }

    void parentFolderComesBack()
    {
        openWatched("parent/notes");
        const QString parent = QFileInfo(m_folder).path();
        QVERIFY(QDir(parent).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(m_store->notes().isEmpty(), waitMs);
        QDir().mkpath(m_folder);
        writeText(filePath("x.md"), "x");
        QTRY_COMPARE_WITH_TIMEOUT(sortedNames(*m_store), QStringList{"x.md"}, waitMs);
    }

    void followsTheStoreToAnotherFolder()
    {
        openWatched("move-from");
        const QString target = TestEnvironment::instance().makeFolder("move-to");
        QCOMPARE(StoreTest::moveRefusal(*m_store, target), std::nullopt);
        QCOMPARE(m_watch->folder(), target);
        m_folder = target;
        writeText(filePath("c.md"), "gamma");
        QTRY_COMPARE_WITH_TIMEOUT(sortedNames(*m_store), QStringList({"a.md", "b.md", "c.md"}),
                                  waitMs);
    }

    void ownSaveCausesNoChurn_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("watch set up after the load: a scan") << false;
        QTest::newRow("a scan since the watch: by name") << true;
    }

    void ownSaveCausesNoChurn()
    {
        QFETCH(bool, byName);
        openWatched("own-save");
        if (byName)
            m_store->reload(); // after the watch: from now on it knows every name
        const quint64 scans = m_store->scanCount();
        QSignalSpy refreshed(m_watch.get(), &FolderWatch::refreshed);
        QSignalSpy changes(m_store.get(), &NoteStore::notesChanged);
        m_store->update(filePath("b.md"), "beta typed");
        QTRY_COMPARE_WITH_TIMEOUT(readText(filePath("b.md")), QStringLiteral("beta typed"), waitMs);
        // The save's own events lead to one look at the folder, which finds nothing new: the
        // list is not rebuilt, the typed note keeps its place and no message appears.
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.size() >= 1, waitMs);
        QTRY_VERIFY(m_watch->isIdle());
        QCOMPARE(changes.size(), 0);
        QCOMPARE(fileNames(m_store->notes()), QStringList({"a.md", "b.md"}));
        QCOMPARE(m_store->message(), std::nullopt);
        if (byName)
            QCOMPARE(m_store->scanCount(), scans);
        // A refresh at the next opening still puts the last edited note first.
        m_store->refreshFromDisk();
        QCOMPARE(fileNames(m_store->notes()), QStringList({"b.md", "a.md"}));
    }

    // Once a scan follows the watch, another program's changes are taken by name too.
    void changesAreTakenByName()
    {
        openWatched("by-name");
        m_store->reload();
        const quint64 scans = m_store->scanCount();
        writeText(filePath("c.md"), "gamma");
        QVERIFY(QFile::remove(filePath("a.md")));
        QTRY_COMPARE_WITH_TIMEOUT(sortedNames(*m_store), QStringList({"b.md", "c.md"}), waitMs);
        QCOMPARE(m_store->scanCount(), scans);
        QCOMPARE(m_store->notes(), openStore(m_folder)->notes());
    }

    // More names than looking at each is worth: one scan takes them all.
    void manyNamesTakeOneScan()
    {
        openWatched("many");
        m_store->reload(); // after the watch: from now on it knows every name
        QVERIFY(m_watch->knowsEveryName());
        const quint64 scans = m_store->scanCount();
        QStringList expected{"a.md", "b.md"};
        for (int i = 0; i < 2100; ++i) {
            const QString name = QStringLiteral("n%1.md").arg(i, 4, 10, QLatin1Char('0'));
            writeText(filePath(name), name);
            expected.append(name);
        }
        expected.sort();
        QTRY_COMPARE_WITH_TIMEOUT(sortedNames(*m_store), expected, waitMs);
        QCOMPARE(m_store->scanCount(), scans + 1);
        // The scan made the names whole again.
        QTRY_VERIFY_WITH_TIMEOUT(m_watch->isIdle(), waitMs);
        QVERIFY(m_watch->knowsEveryName());
        writeText(filePath("last.md"), "last");
        QTRY_VERIFY_WITH_TIMEOUT(sortedNames(*m_store).contains("last.md"), waitMs);
        QCOMPARE(m_store->scanCount(), scans + 1);
    }

    void changeDuringPendingSaveIsNotLost()
    {
        openWatched("pending");
        m_store->update(filePath("a.md"), "alpha typed");
        writeText(filePath("c.md"), "gamma");
        // The refresh waits for the save; then the new file shows and the typing is on disk.
        QTRY_COMPARE_WITH_TIMEOUT(sortedNames(*m_store), QStringList({"a.md", "b.md", "c.md"}),
                                  waitMs);
        QCOMPARE(readText(filePath("a.md")), QStringLiteral("alpha typed"));
        QCOMPARE(textOf(*m_store, filePath("a.md")), QStringLiteral("alpha typed"));
    }

    void unsavedNoteKeepsTheConflictRule()
    {
        openWatched("conflict");
        m_store->update(filePath("a.md"), "alpha typed");
        writeText(filePath("a.md"), "alpha from elsewhere");
        // Not read over the typing: the save finds the other text and keeps the typing in a copy.
        const QString copy = filePath("a (xung đột).md");
        QTRY_COMPARE_WITH_TIMEOUT(readText(copy), QStringLiteral("alpha typed"), waitMs);
        QCOMPARE(readText(filePath("a.md")), QStringLiteral("alpha from elsewhere"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(*m_store, filePath("a.md")),
                                  QStringLiteral("alpha from elsewhere"), waitMs);
        QCOMPARE(textOf(*m_store, copy), QStringLiteral("alpha typed"));
    }
};

QUILLON_TEST_MAIN(FolderWatchTest)

#include "FolderWatchTest.moc"
