// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>

namespace {

// What a second `quillon` does, run on its own thread while this one serves as the first.
std::future<SingleInstance::Role> claimElsewhere(const QString &name, const QByteArray &message)
{
    return std::async(std::launch::async, [name, message] {
        SingleInstance other(name);
        return other.claim(message);
    });
}

// Keeps this thread's event loop turning (it serves the first instance) until the other is done.
SingleInstance::Role waitFor(std::future<SingleInstance::Role> &future)
{
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return future.get();
}

// A socket file like the one a killed instance leaves: bound, then abandoned without unlink.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (fd < 0 || size_t(bytes.size()) >= sizeof(address.sun_path))
        return false;
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void socketLivesInTheTemporaryFolder()
    {
        SingleInstance instance(QStringLiteral("quillon-test-path"));
        QCOMPARE(instance.claim("toggle"), SingleInstance::Role::Primary);
        QCOMPARE(QFileInfo(instance.serverPath()).absolutePath(), QDir::tempPath());
        QVERIFY(instance.serverPath().startsWith(TestEnvironment::instance().root()));
        QVERIFY(SingleInstance::defaultName().startsWith(QStringLiteral("quillon-")));
    }

    void secondInstanceHandsItsRequestOver_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("toggle") << QByteArray("toggle");
        QTest::newRow("autostart") << QByteArray("autostart");
    }

    void secondInstanceHandsItsRequestOver()
    {
        QFETCH(QByteArray, message);
        const QString name = QStringLiteral("quillon-test-handover");
        SingleInstance first(name);
        QCOMPARE(first.claim("toggle"), SingleInstance::Role::Primary);
        QList<QByteArray> received;
        connect(&first, &SingleInstance::messageReceived, this,
                [&received](const QByteArray &m) { received << m; });

        auto second = claimElsewhere(name, message);
        QCOMPARE(waitFor(second), SingleInstance::Role::Secondary);
        QTRY_COMPARE(received, QList<QByteArray>{message});

        // Several in a row each arrive once.
        auto third = claimElsewhere(name, "toggle");
        QCOMPARE(waitFor(third), SingleInstance::Role::Secondary);
        QTRY_COMPARE(received.size(), 2);
    }

    void staleSocketOfACrashIsRecovered()
    {
        const QString name = QStringLiteral("quillon-test-stale");
        const QString path = QDir::tempPath() + u'/' + name;
        QVERIFY(leaveStaleSocket(path));
        SingleInstance instance(name);
        QCOMPARE(instance.claim("toggle"), SingleInstance::Role::Primary);

        QList<QByteArray> received;
        connect(&instance, &SingleInstance::messageReceived, this,
                [&received](const QByteArray &m) { received << m; });
        auto second = claimElsewhere(name, "toggle");
        QCOMPARE(waitFor(second), SingleInstance::Role::Secondary);
        QTRY_COMPARE(received.size(), 1);
    }

    // A first instance too busy to answer (still loading, moving notes) is still running: the
    // second must not take its socket over and run beside it on the same notes.
    void busyFirstInstanceIsNotReplaced()
    {
        const QString name = QStringLiteral("quillon-test-busy");
        QLocalServer busy; // accepts connections but never answers: this thread does not serve it
        QVERIFY(busy.listen(name));
        auto second = claimElsewhere(name, "toggle");
        QCOMPARE(second.get(), SingleInstance::Role::Secondary);
        QVERIFY(QFileInfo::exists(busy.fullServerName()));
        QVERIFY(busy.isListening());
    }

    void nextStartAfterTheFirstEndedIsPrimary()
    {
        const QString name = QStringLiteral("quillon-test-restart");
        {
            SingleInstance first(name);
            QCOMPARE(first.claim("toggle"), SingleInstance::Role::Primary);
        }
        auto again = claimElsewhere(name, "toggle");
        QCOMPARE(waitFor(again), SingleInstance::Role::Primary);
    }

    void somethingInTheWayStillLetsTheAppRun()
    {
        // A folder where the socket should be: no socket, but the app still runs on its own.
        const QString name = QStringLiteral("quillon-test-blocked");
        QVERIFY(QDir().mkpath(QDir::tempPath() + u'/' + name + QStringLiteral("/inside")));
        SingleInstance instance(name);
        QCOMPARE(instance.claim("toggle"), SingleInstance::Role::Alone);
    }
};

QUILLON_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
