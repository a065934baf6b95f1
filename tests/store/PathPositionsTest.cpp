// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PathPositions.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

// Moves of one element at a time, compared after each with an index made afresh from the list.
class PathPositionsTest : public QObject {
    Q_OBJECT

    static void compareWithFresh(const PathPositions &positions, const QStringList &paths)
    {
        PathPositions fresh;
        fresh.rebuild(paths.size(), [&](qsizetype i) { return paths.at(i); });
        QCOMPARE(positions.size(), fresh.size());
        for (const QString &path : paths)
            QCOMPARE(positions.value(path), int(paths.indexOf(path)));
        QCOMPARE(positions.value(QStringLiteral("not listed")), -1);
        QVERIFY(!positions.contains(QStringLiteral("not listed")));
    }

private slots:
    void movesMatchAFreshIndex_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<quint32>("seed");
        QStringList distinct;
        for (int i = 0; i < 40; ++i)
            distinct.append(QStringLiteral("/n/%1.md").arg(i));
        // A path listed twice keeps its first place, wherever either of its places moves.
        QStringList doubled = distinct.mid(0, 20);
        doubled.insert(5, doubled.at(12));
        doubled.insert(18, doubled.at(0));
        QTest::newRow("distinct paths") << distinct << 1u;
        QTest::newRow("distinct paths, other moves") << distinct << 7u;
        QTest::newRow("some paths twice") << doubled << 3u;
        QTest::newRow("one path") << QStringList{QStringLiteral("/n/a.md")} << 5u;
    }
    void movesMatchAFreshIndex()
    {
        QFETCH(QStringList, paths);
        QFETCH(quint32, seed);
        PathPositions positions;
        positions.rebuild(paths.size(), [&](qsizetype i) { return paths.at(i); });
        compareWithFresh(positions, paths);
        QRandomGenerator random(seed);
        const int last = int(paths.size()) - 1;
        // The ends first: past every other element, both ways; then anywhere.
        QList<std::pair<int, int>> moves = {{last, 0}, {0, last}, {0, 0}};
        for (int i = 0; i < 200; ++i)
            moves.append({random.bounded(last + 1), random.bounded(last + 1)});
        for (const auto &[from, to] : moves) {
            paths.move(from, to);
            positions.move(from, to);
            compareWithFresh(positions, paths);
        }
    }
};

QTEST_APPLESS_MAIN(PathPositionsTest)
#include "PathPositionsTest.moc"
