// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <set>
#include <string>

using namespace StoreTest;

namespace {

constexpr int noteCount = 12;
constexpr qint64 baseTime = 1'700'000'000;

QString nameOf(int i)
{
    return QStringLiteral("n%1.md").arg(i, 2, 10, QLatin1Char('0'));
}

// Times from a few values only, so that many notes share one and their paths decide.
void writeFolder(const QString &folder, QRandomGenerator &random)
{
    for (int i = 0; i < noteCount; ++i) {
        writeText(folder + "/" + nameOf(i),
                  QStringLiteral("Ghi chú %1\ncà phê %2").arg(i).arg(i % 3));
        setModified(folder + "/" + nameOf(i), baseTime + 100 * random.bounded(4));
    }
}

std::set<std::string> namesOf(const QString &path)
{
    return {QFileInfo(path).fileName().toStdString()};
}

// What the store holds is what a load of the folder gives: the same notes in the same order,
// every path at its position, the same search results.
void compareWithLoad(const NoteStore &store, const QString &folder)
{
    const auto loaded = openStore(folder);
    QCOMPARE(fileNames(store.notes()), fileNames(loaded->notes()));
    QCOMPARE(store.notes(), loaded->notes());
    for (int i = 0; i < store.notes().size(); ++i)
        QCOMPARE(store.indexOf(store.notes().at(i).path), i);
    for (const char *query : {"ca phe 1", "chú", "xyz", "Ghi chu 1"}) {
        QCOMPARE(store.filteredRows(query), loaded->filteredRows(query));
        QCOMPARE(store.filtered(query), loaded->filtered(query));
    }
}

} // namespace

// One note changed, by typing and its opening or by another program, moves that note alone:
// the list, its index and its search results are always those a full load gives.
class NoteStoreOrderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }

    void oneChangeMovesOneNote_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("typingShare"); // of 10 steps, how many are typing
        QTest::newRow("outside changes") << 1u << 0;
        QTest::newRow("outside changes, other times") << 2u << 0;
        QTest::newRow("typing and opening") << 3u << 10;
        QTest::newRow("both") << 4u << 5;
        QTest::newRow("both, other times") << 5u << 3;
    }

    void oneChangeMovesOneNote()
    {
        QFETCH(quint32, seed);
        QFETCH(int, typingShare);
        QRandomGenerator random(seed);
        const QString folder = TestEnvironment::instance().makeFolder("order");
        writeFolder(folder, random);
        auto store = openStore(folder);
        store->searchIndex().takeBackgroundKeys();
        const quint64 scans = store->scanCount();
        QSignalSpy moved(store.get(), &NoteStore::noteMoved);
        for (int step = 0; step < 40; ++step) {
            const int at = int(random.bounded(noteCount));
            const QString path = store->notes().at(at).path;
            store->setSelectedID(store->notes().at(int(random.bounded(noteCount))).path);
            const QString selected = store->selectedID().value_or(QString());
            // A search first, so that a kept last result has to follow the move.
            QVERIFY(!store->filteredRows("ca phe").isEmpty());
            const QString text =
                QStringLiteral("Bước %1\ncà phê %2").arg(step).arg(random.bounded(3));
            if (int(random.bounded(10)) < typingShare) {
                store->update(path, text);
                store->flush();
                QVERIFY(store->refreshNames(namesOf(path))); // its own save: nothing moves
                store->refreshUnchangedFolder();             // the opening: the order a load gives
            } else {
                writeText(path, text);
                // To the top, the bottom, or a time other notes hold.
                const quint32 place = random.bounded(3);
                const qint64 time = place == 0   ? baseTime + 1000
                                    : place == 1 ? baseTime - 1000
                                                 : baseTime + 100 * random.bounded(4);
                setModified(path, time);
                QVERIFY(store->refreshNames(namesOf(path)));
            }
            QCOMPARE(moved.count(), step + 1);
            QCOMPARE(moved.last().at(0).toString(), path);
            QCOMPARE(moved.last().at(1).toInt(), at);
            QCOMPARE(store->notes().at(moved.last().at(2).toInt()).path, path);
            QCOMPARE(store->selectedID().value_or(QString()), selected);
            compareWithLoad(*store, folder);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(store->scanCount(), scans);
    }

    // Two notes out of place at once take the whole list again, with the same outcome.
    void twoChangesLoadAsBefore()
    {
        QRandomGenerator random(7);
        const QString folder = TestEnvironment::instance().makeFolder("order-two");
        writeFolder(folder, random);
        auto store = openStore(folder);
        QSignalSpy moved(store.get(), &NoteStore::noteMoved);
        const QString typed = store->notes().at(5).path;
        const QString changed = store->notes().at(8).path;
        store->update(typed, QStringLiteral("gõ"));
        store->flush();
        QVERIFY(store->refreshNames(namesOf(typed)));
        writeText(changed, QStringLiteral("sửa ở nơi khác"));
        setModified(changed, baseTime - 1000);
        QVERIFY(store->refreshNames(namesOf(changed)));
        QCOMPARE(moved.count(), 0);
        compareWithLoad(*store, folder);
    }
};

QTEST_GUILESS_MAIN(NoteStoreOrderTest)
#include "NoteStoreOrderTest.moc"
