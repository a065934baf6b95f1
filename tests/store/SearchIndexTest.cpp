// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchCorpus.h"
#include "SearchReference.h"
#include "TestEnvironment.h"
#include "WorkerGate.h"
#include "store/ByteSearch.h"
#include "store/SearchIndex.h"
#include "store/SearchKeyJob.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>

namespace {

QList<int> referenceRows(const QStringList &keys, const QString &query)
{
    QList<int> rows;
    for (int i = 0; i < keys.size(); ++i) {
        if (SearchReference::keyMatches(keys.at(i), query))
            rows.append(i);
    }
    return rows;
}

QList<int> referenceRows(const QList<Note> &notes, const QString &query)
{
    QStringList keys;
    for (const Note &note : notes)
        keys.append(SearchReference::lower(SearchReference::fold(note.text)));
    return referenceRows(keys, query);
}

QString shown(const QString &query)
{
    QStringList units;
    for (QChar c : query)
        units << QString::number(c.unicode(), 16);
    return units.join(QLatin1Char(' '));
}

// Makes the byte search use one kernel while in scope.
struct KernelInUse {
    explicit KernelInUse(ByteSearch::Kernel kernel)
        : ok(ByteSearch::use(kernel))
    {
    }
    ~KernelInUse() { ByteSearch::use(before); }
    const ByteSearch::Kernel before = ByteSearch::current();
    const bool ok;
};

// Characters where folding, casing or UTF-8 reach across or beyond one unit: marks, đ, the
// dotted I (two units lower-cased), final and other sigma, Hangul jamo that join, the Kelvin
// sign (folds to ASCII), surrogate pairs and lone halves, every kind of line break.
const QStringList awkward = {
    QStringLiteral("a"),          QStringLiteral(" "),      QStringLiteral("\n"),
    QStringLiteral("\r\n"),       QStringLiteral("x"),      QStringLiteral("e\u0301"),
    QStringLiteral("\u0301"),     QStringLiteral("\u00e9"), QStringLiteral("\u0111"),
    QStringLiteral("\u0110"),     QStringLiteral("\u0130"), QStringLiteral("\u03a3"),
    QStringLiteral("\u03c2"),     QStringLiteral("\u1100"), QStringLiteral("\u1161"),
    QStringLiteral("\u11a8"),     QStringLiteral("\uac00"), QStringLiteral("\u212a"),
    QStringLiteral("\U0001F600"), QString(QChar(0xD83D)),   QString(QChar(0xDE00)),
    QStringLiteral("\u2029"),     QStringLiteral("?"),      QStringLiteral("\u1ea0"),
};

// An edit of a text: `removed` units from `from` on replaced by `inserted`, never inside the
// text's length limits.
struct Edit {
    qsizetype from;
    qsizetype removed;
    QString inserted;
};

Edit randomEdit(QRandomGenerator &random, const QString &text, int longest, bool awkwardOnly)
{
    Edit edit;
    edit.from = random.bounded(text.size() + 1);
    edit.removed = random.bounded(qMin<qsizetype>(longest, text.size() - edit.from) + 1);
    const int pieces = random.bounded(longest) + 1;
    for (int k = 0; k < pieces && edit.inserted.size() < longest; ++k) {
        if (awkwardOnly || random.bounded(3) == 0)
            edit.inserted += awkward.at(random.bounded(int(awkward.size())));
        else
            edit.inserted += QChar(u'a' + random.bounded(26));
    }
    return edit;
}

} // namespace

Q_DECLARE_METATYPE(ByteSearch::Kernel)

class SearchIndexTest : public QObject {
    Q_OBJECT

private slots:
    // Every query, in the order typed (so that narrowing is used and undone), gives the rows of
    // the plain definition, in list order. Many notes are scanned in parts on several threads.
    // Each byte search kernel is used in turn.
    void resultsEqualThePlainSearch_data()
    {
        QTest::addColumn<ByteSearch::Kernel>("kernel");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        for (const auto &[kernel, name] : {std::pair(ByteSearch::Kernel::Sse2, "sse2"),
                                           std::pair(ByteSearch::Kernel::Avx2, "avx2")}) {
            const QByteArray prefix = QByteArray(name) + ' ';
            QTest::newRow(prefix + "corpus 1") << kernel << 1u << 400;
            QTest::newRow(prefix + "corpus 2") << kernel << 2u << 400;
            QTest::newRow(prefix + "corpus 3") << kernel << 3u << 400;
            QTest::newRow(prefix + "scanned in parts") << kernel << 4u << 12000;
        }
    }
    void resultsEqualThePlainSearch()
    {
        QFETCH(ByteSearch::Kernel, kernel);
        QFETCH(quint32, seed);
        QFETCH(int, count);
        const KernelInUse inUse(kernel);
        if (!inUse.ok)
            QSKIP("this processor cannot run this kernel");
        const QList<Note> notes = SearchCorpus::asNotes(SearchCorpus::notes(count, seed));
        QStringList keys;
        for (const Note &note : notes)
            keys.append(SearchReference::lower(SearchReference::fold(note.text)));
        SearchIndex index;
        index.replace({}, {}, notes);
        for (const QString &query : SearchCorpus::queries(SearchCorpus::notes(count, seed), seed)) {
            const QList<int> expected = referenceRows(keys, query);
            QVERIFY2(index.filteredRows(notes, query) == expected, qPrintable(shown(query)));
            for (int i = 0; i < notes.size(); i += 37)
                QVERIFY2(index.matches(notes, i, query) == expected.contains(i),
                         qPrintable(shown(query)));
        }
        const QList<Note> found = index.filtered(notes, QStringLiteral("da nang"));
        QCOMPARE(found.size(), referenceRows(notes, QStringLiteral("da nang")).size());
        for (const Note &note : found)
            QVERIFY(SearchReference::matches(note.text, QStringLiteral("da nang")));
    }

    // A typed edit changes only that note's key; narrowing from a result made before the edit
    // must not hide or keep it wrongly.
    void editedNotesAreSearchedWithTheirNewText()
    {
        QList<Note> notes = SearchCorpus::asNotes({"alpha", "cà phê sữa", "beta", "Cà phê đen"});
        SearchIndex index;
        index.replace({}, {}, notes);
        QCOMPARE(index.filteredRows(notes, QStringLiteral("ca phe")), QList<int>({1, 3}));
        notes[0].text = QStringLiteral("CÀ PHÊ SỮA ĐÁ");
        index.invalidate(0);
        QVERIFY(index.matches(notes, 0, QStringLiteral("ca phe sua")));
        QCOMPARE(index.filteredRows(notes, QStringLiteral("ca phe s")), QList<int>({0, 1}));
        notes[1].text = QStringLiteral("trà");
        index.invalidate(1);
        QCOMPARE(index.filteredRows(notes, QStringLiteral("ca phe su")), QList<int>({0}));
        notes.prepend(Note(QStringLiteral("/n/new.md"), QStringLiteral("cà phê sữa"), QDateTime()));
        index.insertAtTop();
        QCOMPARE(index.filteredRows(notes, QStringLiteral("ca phe sua")), QList<int>({0, 1}));
    }

    // A search before the background folding has started gives the full, right answer; with
    // many notes left, it folds them on several threads.
    void searchBeforeTheWorkerFinished_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("few notes") << 300;
        QTest::newRow("folded on several threads") << 6000;
    }
    void searchBeforeTheWorkerFinished()
    {
        QFETCH(int, count);
        const WorkerGate::Guard guard;
        const QStringList texts = SearchCorpus::notes(count, 7);
        const QList<Note> notes = SearchCorpus::asNotes(texts);
        SearchIndex index;
        index.replace({}, {}, notes);
        QTRY_COMPARE_WITH_TIMEOUT(WorkerGate::entered.load(), 1, 60000); // the worker is held
        QVERIFY(!index.backgroundDone());
        for (const QString &query : {QStringLiteral("da nang"), QStringLiteral("ghi chu")})
            QCOMPARE(index.filteredRows(notes, query), referenceRows(notes, query));
        QVERIFY(index.backgroundDone());
    }

    // A scan that does not wait for the background folding (the worker is held throughout)
    // gives the rows of the plain definition, folding on the fly the notes whose key is not
    // there: all of them, or some among kept keys, keys still in the job and texts typed since.
    // Its first rows, given before the rest is scanned, are the start of the full answer.
    void scanWithoutWaitingEqualsThePlainSearch_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("partlyFolded");
        QTest::addColumn<int>("firstCount");
        QTest::newRow("nothing folded") << 400 << false << 30;
        QTest::newRow("partly folded") << 400 << true << 5;
        QTest::newRow("nothing folded, in parts") << 12000 << false << 30;
        QTest::newRow("partly folded, in parts") << 12000 << true << 30;
    }
    void scanWithoutWaitingEqualsThePlainSearch()
    {
        QFETCH(int, count);
        QFETCH(bool, partlyFolded);
        QFETCH(int, firstCount);
        const QStringList texts = SearchCorpus::notes(count, 21);
        QList<Note> notes = SearchCorpus::asNotes(texts);
        SearchIndex index;
        if (partlyFolded) {
            index.replace({}, {}, notes);
            index.takeBackgroundKeys();
        }
        const WorkerGate::Guard guard;
        if (partlyFolded) {
            const QList<Note> before = notes;
            PathPositions positions;
            positions.rebuild(before.size(), [&](qsizetype i) { return before.at(i).path; });
            for (int i = 0; i < notes.size(); i += 5)
                notes[i].text += QStringLiteral(" Đà Nẵng ĐƯỜNG");
            index.replace(before, positions, notes); // the changed ones go to the held worker
            for (int i = 0; i < notes.size(); i += 3) {
                notes[i].text.prepend(QStringLiteral("GHI CHÚ "));
                index.invalidate(i);
            }
        } else {
            index.replace({}, {}, notes);
        }
        QTRY_COMPARE_WITH_TIMEOUT(WorkerGate::entered.load(), 1, 60000);
        QStringList keys;
        for (const Note &note : notes)
            keys.append(SearchReference::lower(SearchReference::fold(note.text)));
        const std::atomic<bool> never{false};
        for (const QString &query : SearchCorpus::queries(texts, 21) +
                                        QStringList{"duong", "ghi chu", "da nang", "e", "A"}) {
            const QList<int> expected = referenceRows(keys, query);
            const SearchIndex::Snapshot taken = index.snapshot(notes, query);
            std::optional<QList<int>> firstRows;
            const std::optional<QList<int>> rows =
                SearchIndex::search(taken, never, firstCount, [&](const QList<int> &found) {
                    QVERIFY(!firstRows);
                    firstRows = found;
                });
            QVERIFY2(rows && *rows == expected, qPrintable(shown(query)));
            if (firstRows)
                QVERIFY2(*firstRows == expected.mid(0, firstCount), qPrintable(shown(query)));
            // Every note matches a blank query: there is no scan to give a start of.
            const bool blank = taken.needle.isBlank();
            QVERIFY2(firstRows.has_value() == (!blank && expected.size() >= firstCount),
                     qPrintable(shown(query)));
            // Nothing waited for the worker; once a scan has folded every key the job holds,
            // the index has taken them in and the next snapshot has no job.
            QVERIFY(!taken.job || taken.job->foldedByWorker() == 0);
        }
    }

    // Keys folded in the background for an older text are dropped, and the positions of the job
    // follow notes put at the top meanwhile.
    void backgroundKeysOfChangedNotesAreDropped()
    {
        const WorkerGate::Guard guard;
        QList<Note> notes = SearchCorpus::asNotes({"một", "hai đường", "ba", "bốn đường"});
        SearchIndex index;
        index.replace({}, {}, notes);
        QTRY_COMPARE_WITH_TIMEOUT(WorkerGate::entered.load(), 1, 60000);
        notes[2].text = QStringLiteral("Đường ba");
        index.invalidate(2);
        notes.prepend(Note(QStringLiteral("/n/top.md"), QStringLiteral("không"), QDateTime()));
        index.insertAtTop();
        notes[4].text = QStringLiteral("bốn");
        index.invalidate(4);
        WorkerGate::open.release();
        index.takeBackgroundKeys();
        QCOMPARE(index.filteredRows(notes, QStringLiteral("duong")), QList<int>({2, 3}));
        QCOMPARE(index.filteredRows(notes, QStringLiteral("mot")), QList<int>({1}));
    }

    // A reload keeps the keys of unchanged notes and folds the rest in the background.
    void replaceKeepsUnchangedKeys()
    {
        const QList<Note> before = SearchCorpus::asNotes({"một", "hai", "ba"});
        SearchIndex index;
        index.replace({}, {}, before);
        index.takeBackgroundKeys();
        PathPositions positions;
        positions.rebuild(before.size(), [&](qsizetype i) { return before.at(i).path; });
        QList<Note> after = {before.at(2), before.at(0), before.at(1)};
        after[2].text = QStringLiteral("hai mươi");
        index.replace(before, positions, after);
        QCOMPARE(index.filteredRows(after, QStringLiteral("muoi")), QList<int>({2}));
        QCOMPARE(index.filteredRows(after, QStringLiteral("ba")), QList<int>({0}));
    }

    // The key an editor keeps while the text changes is, after every change, the key of the
    // whole text, and searching it gives what the plain definition gives: typing, pasting and
    // deleting, at the pieces' cuts and anywhere else, awkward characters included.
    void changingKeysEqualThePlainSearch_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("longest"); // units of one edit, removed or inserted
        QTest::addColumn<bool>("awkwardOnly");
        QTest::newRow("keystrokes") << 11u << 1 << false;
        QTest::newRow("words") << 12u << 12 << false;
        QTest::newRow("pastes") << 13u << 2500 << false;
        QTest::newRow("awkward keystrokes") << 14u << 1 << true;
        QTest::newRow("awkward words") << 15u << 8 << true;
    }
    void changingKeysEqualThePlainSearch()
    {
        QFETCH(quint32, seed);
        QFETCH(int, longest);
        QFETCH(bool, awkwardOnly);
        const QStringList corpus = SearchCorpus::notes(60, seed);
        const QStringList queries = SearchCorpus::queries(corpus, seed);
        QString text = corpus.join(QStringLiteral("\n"));
        ChangingKey key;
        key.reset(text);
        QCOMPARE(key.bytes(), SearchKey(text).bytes());
        QRandomGenerator random(seed);
        for (int step = 0; step < 400; ++step) {
            const Edit edit = randomEdit(random, text, longest, awkwardOnly);
            text.replace(edit.from, edit.removed, edit.inserted);
            key.replace(edit.from, edit.removed, edit.inserted.size(),
                        [&](qsizetype from, qsizetype count) { return text.mid(from, count); });
            QVERIFY2(key.bytes() == SearchKey(text).bytes(), qPrintable(QString::number(step)));
            if (step % 40 != 0)
                continue;
            for (const QString &query : queries) {
                const SearchNeedle needle(query);
                if (needle.needsUtf16())
                    continue; // compared in UTF-16, never through a key
                QVERIFY2(needle.matches(key.bytes()) == SearchReference::matches(text, query),
                         qPrintable(shown(query)));
            }
        }
    }

    // Every note's key stays in memory: it holds no room beyond its bytes.
    void keysHoldNoSpareCapacity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QString("Plain words, " + QString("abc ").repeated(500));
        QTest::newRow("vietnamese")
            << QString("Đà Nẵng, thời tiết " + QString("ướt ").repeated(300));
        QTest::newRow("lone surrogate") << (QString("why?") + QChar(0xD800) + "x");
    }
    void keysHoldNoSpareCapacity()
    {
        QFETCH(QString, text);
        const SearchKey key(text);
        QVERIFY(!key.bytes().isEmpty());
        QCOMPARE(key.bytes().capacity(), key.bytes().size());
    }
};

QUILLON_TEST_MAIN(SearchIndexTest)
#include "SearchIndexTest.moc"
