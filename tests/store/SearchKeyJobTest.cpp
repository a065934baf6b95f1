// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the background folding and a search's scan meet: each text is folded by one
// thread, whichever reaches it first, and the others take its key.
#include "SearchCorpus.h"
#include "SearchReference.h"
#include "TestEnvironment.h"
#include "WorkerGate.h"
#include "store/PathPositions.h"
#include "store/SearchIndex.h"
#include "store/SearchKeyJob.h"

#include <QTest>

namespace {

QList<int> referenceRows(const QList<Note> &notes, const QString &query)
{
    QList<int> rows;
    for (int i = 0; i < notes.size(); ++i) {
        if (SearchReference::matches(notes.at(i).text, query))
            rows.append(i);
    }
    return rows;
}

PathPositions positionsOf(const QList<Note> &notes)
{
    PathPositions positions;
    positions.rebuild(notes.size(), [&](qsizetype i) { return notes.at(i).path; });
    return positions;
}

// Each key the job holds is the key of the text it was given for.
bool jobKeysAreRight(const SearchIndex::Snapshot &taken, const QList<Note> &notes)
{
    for (qsizetype j = 0; j < taken.jobRows.size(); ++j) {
        const SearchKey *key = taken.job->keyIfFolded(j);
        const Note &note = notes.at(taken.jobRows.at(j) + taken.jobShift);
        if (!key || key->bytes() != SearchKey(note.text).bytes())
            return false;
    }
    return true;
}

const QStringList someQueries = {QStringLiteral("da nang"), QStringLiteral("ghi chu"),
                                 QStringLiteral("e"), QStringLiteral("thoi tiet")};

} // namespace

class SearchKeyJobTest : public QObject {
    Q_OBJECT

private slots:
    // A scan that reaches notes before the (held) worker folds their keys for the job: they are
    // kept, right, and the worker, once let go, folds none of them again. A scan cut short
    // leaves nothing half taken: the worker folds what it did not reach.
    void keysTheScanFoldsAreKept_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("one part") << 400 << false;
        QTest::newRow("in parts") << 12000 << false;
        QTest::newRow("cut short") << 12000 << true;
    }
    void keysTheScanFoldsAreKept()
    {
        QFETCH(int, count);
        QFETCH(bool, cutShort);
        const QList<Note> notes = SearchCorpus::asNotes(SearchCorpus::notes(count, 31));
        const WorkerGate::Guard guard;
        SearchIndex index;
        index.replace({}, {}, notes);
        QTRY_COMPARE_WITH_TIMEOUT(WorkerGate::entered.load(), 1, 60000);
        const SearchIndex::Snapshot taken = index.snapshot(notes, QStringLiteral("a"));
        QVERIFY(taken.job);
        std::atomic<bool> cancelled{false};
        const std::optional<QList<int>> rows = SearchIndex::search(
            taken, cancelled, 10, [&](const QList<int> &) { cancelled = cutShort; });
        if (cutShort) {
            QVERIFY(!rows);
        } else {
            QVERIFY(rows && *rows == referenceRows(notes, QStringLiteral("a")));
            QVERIFY(taken.job->isFinished());
            QVERIFY(jobKeysAreRight(taken, notes));
        }
        WorkerGate::open.release();
        // The worker alone folds what the scan left (takeBackgroundKeys would fold it too).
        QTRY_VERIFY_WITH_TIMEOUT(taken.job->isFinished(), 60000);
        index.takeBackgroundKeys();
        QVERIFY(jobKeysAreRight(taken, notes));
        if (cutShort)
            QVERIFY(taken.job->foldedByWorker() > 0 && taken.job->foldedByWorker() < count);
        else
            QCOMPARE(taken.job->foldedByWorker(), 0);
        for (const QString &query : someQueries)
            QCOMPARE(index.filteredRows(notes, query), referenceRows(notes, query));
    }

    // Keys that a search folded for a job still under way are kept when the list changes (a
    // reload, a note moved): the next job holds only the texts left to fold.
    void keysFoldedBeforeTheListChangesAreKept_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("reload") << false;
        QTest::newRow("one note moved") << true;
    }
    void keysFoldedBeforeTheListChangesAreKept()
    {
        QFETCH(bool, moved);
        const int count = 12000;
        QList<Note> notes = SearchCorpus::asNotes(SearchCorpus::notes(count, 33));
        const WorkerGate::Guard guard;
        SearchIndex index;
        index.replace({}, {}, notes);
        QTRY_COMPARE_WITH_TIMEOUT(WorkerGate::entered.load(), 1, 60000);
        std::atomic<bool> cancelled{false};
        QVERIFY(!SearchIndex::search(index.snapshot(notes, QStringLiteral("a")), cancelled, 10,
                                     [&](const QList<int> &) { cancelled = true; }));
        if (moved) {
            notes.move(count - 1, 0);
            index.move(notes, count - 1, 0, false);
        } else {
            index.replace(notes, positionsOf(notes), notes);
        }
        const SearchIndex::Snapshot after = index.snapshot(notes, QStringLiteral("a"));
        QVERIFY(after.job && after.job->size() < count);
        WorkerGate::open.release(2);
        index.takeBackgroundKeys();
        for (const QString &query : someQueries)
            QCOMPARE(index.filteredRows(notes, query), referenceRows(notes, query));
    }

    // Searches on several threads while the worker folds the same texts: every text is folded
    // once, the answers are the plain definition's, and the keys taken in afterwards are right.
    // The job holds all the texts, or only those changed by a reload, with a note put on top.
    void scanAlongsideTheWorker_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("every note") << 12000 << false;
        QTest::newRow("changed notes, one on top") << 12000 << true;
    }
    void scanAlongsideTheWorker()
    {
        QFETCH(int, count);
        QFETCH(bool, reloaded);
        QList<Note> notes = SearchCorpus::asNotes(SearchCorpus::notes(count, 32));
        for (int round = 0; round < 3; ++round) {
            SearchIndex index;
            index.replace({}, {}, notes);
            if (reloaded) {
                index.takeBackgroundKeys();
                const QList<Note> before = notes;
                for (int i = round; i < notes.size(); i += 4)
                    notes[i].text += QStringLiteral(" Đà Nẵng");
                index.replace(before, positionsOf(before), notes);
                notes.prepend(Note(QStringLiteral("/n/top.md"), QStringLiteral("ĐÀ"), QDateTime()));
                index.insertAtTop();
            }
            const std::atomic<bool> never{false};
            // The first search meets the worker at its start; its job is looked at once done.
            std::optional<SearchIndex::Snapshot> first;
            for (const QString &query : someQueries) {
                const SearchIndex::Snapshot taken = index.snapshot(notes, query);
                if (!first)
                    first = taken;
                const std::optional<QList<int>> rows = SearchIndex::search(taken, never);
                QVERIFY(rows && *rows == referenceRows(notes, query));
            }
            index.takeBackgroundKeys();
            if (first->job) // unless the worker was done before the search began
                QVERIFY(jobKeysAreRight(*first, notes));
            for (const QString &query : someQueries)
                QCOMPARE(index.filteredRows(notes, query), referenceRows(notes, query));
        }
    }
};

QUILLON_TEST_MAIN(SearchKeyJobTest)
#include "SearchKeyJobTest.moc"
