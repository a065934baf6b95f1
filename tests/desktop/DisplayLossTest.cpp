// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "desktop/DisplayLoss.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

const char *const x11Lost = "The X11 connection broke (error 1). Did the X11 server die?";
const char *const waylandLost = "The Wayland connection broke. Did the Wayland compositor die?";

} // namespace

class DisplayLossTest : public QObject {
    Q_OBJECT

private slots:
    // Qt's words for a lost display on X11 (its own and Xlib's) and on Wayland; nothing else.
    void lossMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("loss");
        QTest::newRow("xcb") << QString::fromLatin1(x11Lost) << true;
        QTest::newRow("xlib") << "The X11 connection broke: I/O error (code 1)" << true;
        QTest::newRow("wayland") << QString::fromLatin1(waylandLost) << true;
        QTest::newRow("wayland error")
            << "The Wayland connection experienced a fatal error: Protocol error" << true;
        QTest::newRow("other") << "QXcbConnection: XCB error: 3 (BadWindow)" << false;
    }

    void lossMessages()
    {
        QFETCH(QString, message);
        QFETCH(bool, loss);
        QCOMPARE(DisplayLoss::isLossMessage(message), loss);
    }

    // Said on the main thread (X11): kept there and then, once, however often it is said.
    void keepsOnceOnTheMainThread()
    {
        int kept = 0;
        {
            const DisplayLoss::KeepBeforeExit keep([&kept] { ++kept; });
            QTest::ignoreMessage(QtWarningMsg, x11Lost);
            qWarning("%s", x11Lost);
            QCOMPARE(kept, 1);
            QTest::ignoreMessage(QtWarningMsg, x11Lost);
            qWarning("%s", x11Lost);
            qWarning("an ordinary warning");
            QCOMPARE(kept, 1);
        }
        // Gone with what it kept: a later loss keeps nothing.
        QTest::ignoreMessage(QtWarningMsg, x11Lost);
        qWarning("%s", x11Lost);
        QCOMPARE(kept, 1);
    }

    // Said on another thread (Wayland's event threads), which ends the process right after: the
    // main thread keeps, and that thread goes on only once it is done.
    void otherThreadWaitsForTheMainThread()
    {
        QThread *keptOn = nullptr;
        std::atomic<bool> kept = false;
        std::atomic<bool> returnedBeforeKept = false;
        std::atomic<bool> returned = false;
        const DisplayLoss::KeepBeforeExit keep([&] {
            keptOn = QThread::currentThread();
            kept = true;
        });
        QTest::ignoreMessage(QtWarningMsg, waylandLost);
        std::thread lost([&] {
            qWarning("%s", waylandLost);
            returnedBeforeKept = !kept.load();
            returned = true;
        });
        QTRY_VERIFY(returned.load());
        lost.join();
        QCOMPARE(keptOn, QThread::currentThread());
        QVERIFY(!returnedBeforeKept.load());
    }
};

QUILLON_TEST_MAIN(DisplayLossTest)
#include "DisplayLossTest.moc"
