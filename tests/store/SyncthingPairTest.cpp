// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "StormLedger.h"
#include "SyncthingPair.h"

#include "store/FolderWatch.h"

#include <QRandomGenerator>

using namespace StoreTest;

namespace {

constexpr int connectMs = 90000;
constexpr int settleMs = 180000;
constexpr int rounds = 4;

const Note *noteNamed(const NoteStore &store, const QString &name)
{
    for (const Note &note : store.notes()) {
        if (QFileInfo(note.path).fileName() == name)
            return &note;
    }
    return nullptr;
}

} // namespace

// Two stores, each on its own folder, kept in step by two real Syncthing daemons on loopback.
// Both sides edit the same note and add notes at the same time; once the pair settles, every
// text of either side is in the folder, and Syncthing's own conflict files are listed as notes.
class SyncthingPairTest : public QObject {
    Q_OBJECT

    std::array<std::unique_ptr<NoteStore>, 2> m_stores;
    std::array<std::unique_ptr<FolderWatch>, 2> m_watches;
    std::unique_ptr<SyncthingPair> m_pair;

    // Appends a word to the shared note as this side sees it, adds a note, saves both.
    void editSide(int side, int round, const QString &sharedName, StormLedger &ledger)
    {
        NoteStore &store = *m_stores[side];
        const QString who = side == 0 ? QStringLiteral("A") : QStringLiteral("B");
        if (const Note *shared = noteNamed(store, sharedName)) {
            const QString path = shared->path;
            const QString text = shared->text + QStringLiteral(" %1%2.").arg(who).arg(round);
            store.update(path, text);
            ledger.savePoint(path, text);
        }
        const QString fresh = QStringLiteral("%1 new %2.").arg(who).arg(round);
        if (const std::optional<Note> made = store.create(fresh))
            ledger.savePoint(made->path, fresh);
        store.flush();
    }

    // Every note file of the folder, and the ones Syncthing made for its conflicts, are listed.
    void conflictFilesAreListed(int side)
    {
        NoteStore &store = *m_stores[side];
        store.reload();
        const QStringList conflicts =
            QDir(store.folder()).entryList({QStringLiteral("*.sync-conflict-*.md")}, QDir::Files);
        qInfo("side %d: %lld Syncthing conflict files, %lld notes", side,
              qlonglong(conflicts.size()), qlonglong(store.notes().size()));
        for (const QString &name : conflicts)
            QVERIFY2(noteNamed(store, name), qPrintable(name + QStringLiteral(" is not listed")));
        QVERIFY(store.unreadable().isEmpty());
    }

private slots:
    void initTestCase() { useVietnamese(); }

    void cleanup()
    {
        if (m_pair)
            m_pair->stop();
        m_pair.reset();
        for (int i = 0; i < 2; ++i) {
            m_watches[i].reset();
            m_stores[i].reset();
        }
    }

    void bothSidesKeepEveryText()
    {
        if (!SyncthingPair::available())
            QSKIP("syncthing is not installed");
        const TestEnvironment &env = TestEnvironment::instance();
        const std::array<QString, 2> folders = {env.makeFolder(QStringLiteral("sync-a")),
                                                env.makeFolder(QStringLiteral("sync-b"))};
        for (int i = 0; i < 2; ++i) {
            m_stores[i] = std::make_unique<NoteStore>(folders[i], NoteStore::Load::Later);
            m_watches[i] = std::make_unique<FolderWatch>(*m_stores[i]);
            m_stores[i]->reload();
        }
        m_pair = std::make_unique<SyncthingPair>(env.root(), folders);
        QString error;
        QVERIFY2(m_pair->start(&error), qPrintable(error));
        QVERIFY2(QTest::qWaitFor([this] { return m_pair->connected(); }, connectMs),
                 qPrintable(m_pair->logTail()));

        StormLedger ledger(QRandomGenerator::global()->generate());
        const std::optional<Note> shared = m_stores[0]->create(QStringLiteral("shared."));
        QVERIFY(shared);
        m_stores[0]->flush();
        ledger.savePoint(shared->path, shared->text);
        const QString sharedName = QFileInfo(shared->path).fileName();
        QVERIFY2(QTest::qWaitFor([&] { return noteNamed(*m_stores[1], sharedName); }, settleMs),
                 qPrintable(m_pair->logTail()));

        for (int round = 1; round <= rounds; ++round) {
            // Syncthing names a conflict copy after the wall-clock second it is made in, and a
            // second conflict of the same file within that second is renamed onto the first
            // copy, which is then gone (Syncthing 1.19). So each round starts in a later second
            // than the one in which the round before it settled.
            const qint64 settledSecond = QDateTime::currentSecsSinceEpoch();
            QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() > settledSecond);
            // Both sides edit before either sees the other's change.
            editSide(0, round, sharedName, ledger);
            editSide(1, round, sharedName, ledger);
            // Waited for with one question per look: a periodic rescan makes a side busy for a
            // moment, so settled() may answer false right after true, and a QTRY_ macro, which
            // asks again after its loop, then fails.
            QVERIFY2(QTest::qWaitFor([this] { return m_pair->settled(); }, settleMs),
                     qPrintable(m_pair->logTail()));
            for (const auto &watch : m_watches)
                QVERIFY(QTest::qWaitFor([&watch] { return watch->isIdle(); }, settleMs));
        }

        for (int side = 0; side < 2; ++side)
            conflictFilesAreListed(side);
        ledger.collect(folders[0]);
        QVERIFY2(ledger.warnLosses() == 0, "texts lost, see above");
        QCOMPARE(ledger.savePoints(), 1 + rounds * 4);
    }
};

QUILLON_TEST_MAIN(SyncthingPairTest)
#include "SyncthingPairTest.moc"
