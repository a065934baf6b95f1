// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include "store/FolderWatch.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <functional>

using namespace StoreTest;

namespace {

using Setup = std::function<void(const QString &folder)>;

} // namespace

Q_DECLARE_METATYPE(Setup)

// Opening the popup over a watched folder: no scan while the watch has seen nothing, a scan
// wherever the watch cannot be trusted to see every change.
class FolderWatchOpeningTest : public QObject {
    Q_OBJECT

    QString m_folder;
    std::unique_ptr<NoteStore> m_store;
    std::unique_ptr<FolderWatch> m_watch;

    // A watched store on a fresh folder of two notes, loaded once after the watch was set up.
    void openWatched(const QString &name, const Setup &setup = {})
    {
        m_folder = TestEnvironment::instance().makeFolder(name);
        writeText(m_folder + "/a.md", "alpha");
        writeText(m_folder + "/b.md", "beta");
        setModified(m_folder + "/a.md", 1'700'000'002);
        setModified(m_folder + "/b.md", 1'700'000'001);
        if (setup)
            setup(m_folder);
        m_store = std::make_unique<NoteStore>(m_folder, NoteStore::Load::Later);
        m_watch = std::make_unique<FolderWatch>(*m_store);
        m_store->reload();
    }

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    void cleanup()
    {
        m_watch.reset();
        m_store.reset();
        FolderWatch::setLocalCheck({});
    }

    void openingNeedsNoScanWhileWatched()
    {
        openWatched("watched");
        QVERIFY(m_watch->vouchesForFolder());
        QSignalSpy notes(m_store.get(), &NoteStore::notesChanged);
        const quint64 scans = m_store->scanCount();
        m_watch->refreshBeforeOpening();
        m_watch->refreshBeforeOpening();
        QCOMPARE(m_store->scanCount(), scans);
        QCOMPARE(notes.count(), 0);

        // A change made a moment ago, not yet delivered by the event loop, is still seen.
        writeText(m_folder + "/c.md", "gamma");
        m_watch->refreshBeforeOpening();
        QCOMPARE(m_store->scanCount(), scans + 1);
        QCOMPARE(m_store->notes().first().text, QStringLiteral("gamma"));
        // That scan took the change: the watch has nothing left to do for it.
        QVERIFY(m_watch->vouchesForFolder());
        QTRY_VERIFY_WITH_TIMEOUT(m_watch->isIdle(), 10000);
        QCOMPARE(m_store->scanCount(), scans + 1);

        // An edit since the last scan is put in its place by the opening's load.
        m_store->update(m_folder + "/b.md", "beta, edited");
        m_store->flush();
        QTRY_VERIFY_WITH_TIMEOUT(m_watch->isIdle(), 10000);
        m_watch->refreshBeforeOpening();
        QCOMPARE(fileNames(m_store->notes()).first(), QStringLiteral("b.md"));
    }

    // Notes typed in, made and deleted since the last scan: the opening puts them in the order
    // a fresh load gives, without listing the folder again.
    void openingAfterEditsSortsWithoutScan()
    {
        openWatched("edited");
        writeText(m_folder + "/c.md", "gamma");
        setModified(m_folder + "/c.md", 1'700'000'000);
        m_watch->refreshBeforeOpening();
        m_store->update(m_folder + "/c.md", "gamma, edited");
        const QString made = m_store->create("new note")->path;
        m_store->update(m_folder + "/a.md", "alpha, edited");
        m_store->deleteNote(m_folder + "/b.md");
        QSignalSpy refreshed(m_watch.get(), &FolderWatch::refreshed);
        m_store->flush();
        QVERIFY(refreshed.wait(10000)); // the watch took the saves by their names
        QTRY_VERIFY_WITH_TIMEOUT(m_watch->isIdle() && m_watch->vouchesForFolder(), 10000);

        const quint64 scans = m_store->scanCount();
        m_watch->refreshBeforeOpening();
        QCOMPARE(m_store->scanCount(), scans);
        const NoteStore fresh(m_folder);
        QCOMPARE(fileNames(m_store->notes()), fileNames(fresh.notes()));
        for (int i = 0; i < fresh.notes().size(); ++i) {
            QCOMPARE(m_store->notes().at(i).text, fresh.notes().at(i).text);
            QCOMPARE(m_store->notes().at(i).modified, fresh.notes().at(i).modified);
        }
        QVERIFY(fileNames(fresh.notes()).contains(QFileInfo(made).fileName()));
        QVERIFY(!fileNames(fresh.notes()).contains(QStringLiteral("b.md")));
    }

    // The watch was set up after the store's last scan: a change in between would be unseen.
    void watchSetUpAfterTheLoadScansOnce()
    {
        m_folder = TestEnvironment::instance().makeFolder("late");
        writeText(m_folder + "/a.md", "alpha");
        m_store = openStore(m_folder);
        m_watch = std::make_unique<FolderWatch>(*m_store);
        QVERIFY(!m_watch->vouchesForFolder());
        const quint64 scans = m_store->scanCount();
        m_watch->refreshBeforeOpening();
        QCOMPARE(m_store->scanCount(), scans + 1);
        m_watch->refreshBeforeOpening();
        QCOMPARE(m_store->scanCount(), scans + 1);
    }

    void openingScansWhereTheWatchFallsShort_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("network");
        QTest::newRow("network file system") << Setup() << true;
        QTest::newRow("note through a symbolic link") << Setup([](const QString &folder) {
            writeText(folder + "/../elsewhere.md", "outside");
            QVERIFY(QFile::link(folder + "/../elsewhere.md", folder + "/link.md"));
        }) << false;
        QTest::newRow("note with a second hard link") << Setup([](const QString &folder) {
            QVERIFY(::link(QFile::encodeName(folder + "/a.md").constData(),
                           QFile::encodeName(folder + "/../hard.md").constData()) == 0);
        }) << false;
    }

    void openingScansWhereTheWatchFallsShort()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, network);
        if (network)
            FolderWatch::setLocalCheck([](const QString &) { return false; });
        openWatched(QStringLiteral("short-") + QTest::currentDataTag(), setup);
        QVERIFY(m_watch->watchesFolder());
        QVERIFY(!m_watch->vouchesForFolder());
        const quint64 scans = m_store->scanCount();
        m_watch->refreshBeforeOpening();
        m_watch->refreshBeforeOpening();
        QCOMPARE(m_store->scanCount(), scans + 2);
    }

    void missingFolderIsScanned()
    {
        m_folder = TestEnvironment::instance().makeFolder("gone") + "/Notes";
        m_store = std::make_unique<NoteStore>(m_folder, NoteStore::Load::Later);
        m_watch = std::make_unique<FolderWatch>(*m_store);
        m_store->reload();
        QVERIFY(!m_watch->watchesFolder());
        const quint64 scans = m_store->scanCount();
        m_watch->refreshBeforeOpening();
        QCOMPARE(m_store->scanCount(), scans + 1);
    }

    void localFileSystems()
    {
        QVERIFY(FolderWatch::isLocalFileSystem(TestEnvironment::instance().makeFolder("local")));
        QVERIFY(!FolderWatch::isLocalFileSystem(QStringLiteral("/no/such/folder")));
    }
};

QUILLON_TEST_MAIN(FolderWatchOpeningTest)
#include "FolderWatchOpeningTest.moc"
