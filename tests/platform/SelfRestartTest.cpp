// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "platform/SelfRestart.h"

#include <QTest>

// The restart budget: a few restarts in a window of time, then none until the window has passed.
class SelfRestartTest : public QObject {
    Q_OBJECT

private slots:
    // A budget is the number of restarts so far and the second its window opened, parted by a
    // space. Each row gives the budget held, the time, and the budget to pass on.
    void budget_data()
    {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QByteArray>("next"); // empty: no restart

        const qint64 t = 1'800'000'000;
        const QByteArray first = QByteArray::number(t);
        QTest::newRow("plain start") << QByteArray() << t << QByteArray("1 " + first);
        // The start stays that of the first restart, so later restarts do not push the end of the
        // window back: "1 t" at t + 5 becomes "2 t".
        QTest::newRow("second") << QByteArray("1 " + first) << t + 5 << QByteArray("2 " + first);
        QTest::newRow("third") << QByteArray("2 " + first) << t + 9 << QByteArray("3 " + first);
        QTest::newRow("spent") << QByteArray("3 " + first) << t + 10 << QByteArray();
        QTest::newRow("spent to the end of the window")
            << QByteArray("3 " + first) << t + SelfRestart::windowSecs - 1 << QByteArray();
        // The window ends at exactly windowSecs: one second earlier the budget is still spent, and
        // here counting begins again at one with the present time as start.
        QTest::newRow("window over")
            << QByteArray("3 " + first) << t + SelfRestart::windowSecs
            << QByteArray("1 " + QByteArray::number(t + SelfRestart::windowSecs));
        // A start that lies in the future opens a new window, or a spent budget would block
        // restarts until the clock caught up.
        QTest::newRow("clock set back") << QByteArray("3 " + first) << t - 100
                                        << QByteArray("1 " + QByteArray::number(t - 100));
        QTest::newRow("garbage") << QByteArray("x y") << t << QByteArray("1 " + first);
        QTest::newRow("one part") << QByteArray("3") << t << QByteArray("1 " + first);
        // Counting on from -9 would allow far more restarts than the budget, so the value is
        // dropped and the window starts at the present time, t + 1.
        QTest::newRow("negative count")
            << QByteArray("-9 " + first) << t + 1 << QByteArray("1 " + QByteArray::number(t + 1));
        // A count above the limit still reads as a number, so it means spent and not garbage.
        QTest::newRow("huge count") << QByteArray("99 " + first) << t + 1 << QByteArray();
    }

    void budget()
    {
        QFETCH(QByteArray, current);
        QFETCH(qint64, now);
        QFETCH(QByteArray, next);
        const std::optional<QByteArray> result = SelfRestart::nextBudget(current, now);
        QCOMPARE(result.value_or(QByteArray()), next);
    }

    // Restarting over and over from a plain start ends after the budget, whatever the pace.
    void flappingEnds()
    {
        QByteArray value;
        int restarts = 0;
        // One restart a second, for at most 60 tries, so a budget that never runs out fails the
        // count below instead of looping for ever.
        for (qint64 now = 1000; now < 1000 + 60; ++now) {
            const std::optional<QByteArray> next = SelfRestart::nextBudget(value, now);
            if (!next)
                break;
            // The count lives only in this value, so each answer has to be handed to the next
            // call.
            value = *next;
            ++restarts;
        }
        QCOMPARE(restarts, SelfRestart::maxRestarts);
    }

    // The restarted program gets --autostart exactly once, and a --toggle is not passed on.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("restarted");
        QTest::newRow("none") << QStringList() << QStringList{"--autostart"};
        QTest::newRow("toggle") << QStringList{"--toggle"} << QStringList{"--autostart"};
        QTest::newRow("autostart kept once")
            << QStringList{"--autostart"} << QStringList{"--autostart"};
        QTest::newRow("both") << QStringList{"--toggle", "--autostart"}
                              << QStringList{"--autostart"};
    }

    void arguments()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, restarted);
        QCOMPARE(SelfRestart::restartArguments(given), restarted);
    }
};

QUILLON_TEST_MAIN(SelfRestartTest)
#include "SelfRestartTest.moc"
