// SPDX-License-Identifier: GPL-3.0-or-later
#include "EnvironmentChange.h"
#include "OtherUser.h"
#include "TestEnvironment.h"
#include "desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>
#include <map>

namespace {

// What a second `quillon` does, run on its own thread while this one serves as the first.
std::future<SingleInstance::Role> claimElsewhere(const QString &name, const QByteArray &message)
{
    // The explicit async policy matters: a deferred task would start only inside get(), so the
    // polling loop in waitFor() would never see it ready. Name and message are captured by value,
    // so the thread does not depend on the caller's references.
    return std::async(std::launch::async, [name, message] {
        // Lives and dies on the worker thread. Its destructor has run before the future becomes
        // ready, so a caller that reads the role knows this instance is already gone, even if it
        // was Primary.
        SingleInstance other(name);
        return other.claim(message);
    });
}

// Keeps this thread's event loop turning (it serves the first instance) until the other is done.
SingleInstance::Role waitFor(std::future<SingleInstance::Role> &future)
{
    // A zero timeout only asks whether the result is there. Blocking in get() straight away would
    // stop the event loop, and the first instance could not answer the claim being waited for.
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
    // The path must be shorter than sun_path, so that at least one zero byte of the cleared struct
    // remains as terminator. With the 108 bytes of Linux, a path of 107 bytes fits and one of 108
    // is refused.
    if (fd < 0 || size_t(bytes.size()) >= sizeof(address.sun_path))
        return false;
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    // bind() creates the file and close() leaves it there. As listen() is never called, a later
    // connect finds a socket file with nobody behind it.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

mode_t modeOf(const QString &path)
{
    // lstat() does not follow links, so a planted link reports its own type and mode, not those of
    // its target. A missing path gives 0, which no existing file has because the type bits are
    // never all clear.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// Puts what a row names at `path`: a folder (private, open to others, of another user), a link
// to the private folder `target`, a file.
bool plant(const QString &what, const QString &path, const QString &target)
{
    const QByteArray bytes = QFile::encodeName(path);
    const mode_t mode = what == QLatin1String("open") ? 0755 : 0700;
    // mkdir() applies the umask, so chmod() sets the mode again: under umask 077 the "open" folder
    // would otherwise come out as 0700 and the row would test nothing. The chain stops at the
    // first failure, and only "foreign" reaches chown().
    if (what == QLatin1String("private") || what == QLatin1String("open") ||
        what == QLatin1String("foreign"))
        return ::mkdir(bytes.constData(), mode) == 0 && ::chmod(bytes.constData(), mode) == 0 &&
               (what != QLatin1String("foreign") || ::chown(bytes.constData(), 65534, 65534) == 0);
    if (what == QLatin1String("link"))
        return QFile::link(target, path);
    // The temporary QFile closes at once and leaves an empty file behind.
    if (what == QLatin1String("file"))
        return QFile(path).open(QIODevice::WriteOnly);
    // Rows that plant nothing end here and count as success. "open runtime" is one of them, since
    // the comparisons above want the exact word "open".
    return true;
}

// A folder every user can write to, outside this test's private root: where another user can
// reach our socket or put one of their own.
QString makeSharedFolder(QTemporaryDir &dir)
{
    // QTemporaryDir creates its folder for the owner alone, so it has to be opened up. The leading
    // 1 is the sticky bit: others may add entries but not remove or rename ours. An empty result
    // tells the caller that the setup failed.
    if (!dir.isValid() || ::chmod(QFile::encodeName(dir.path()).constData(), 01777) != 0)
        return {};
    return dir.path();
}

} // namespace

// The test thread usually holds the first instance and runs its event loop, while claimElsewhere()
// makes the competing claim on a worker thread and waitFor() joins the two. The expected roles are
// Primary for the one that serves, Secondary when another instance holds the socket, and Alone
// when no usable channel exists. Cases that name their instance use different names, so that their
// sockets do not meet.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void socketLivesInThePrivateRuntimeFolder()
    {
        SingleInstance instance;
        QCOMPARE(instance.claim("toggle"), SingleInstance::Role::Primary);
        QCOMPARE(QFileInfo(instance.serverPath()).absolutePath(),
                 qEnvironmentVariable("XDG_RUNTIME_DIR"));
        // The comparison above would also hold with the developer's real runtime folder; this one
        // shows that the variable itself points into the test's root.
        QVERIFY(instance.serverPath().startsWith(TestEnvironment::instance().root()));
        QVERIFY(SingleInstance::defaultName().startsWith(QStringLiteral("quillon")));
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
        // The claim has to succeed before the worker starts, or the two would race for the Primary
        // role.
        QCOMPARE(first.claim("toggle"), SingleInstance::Role::Primary);
        QList<QByteArray> received;
        connect(&first, &SingleInstance::messageReceived, this,
                [&received](const QByteArray &m) { received << m; });

        auto second = claimElsewhere(name, message);
        QCOMPARE(waitFor(second), SingleInstance::Role::Secondary);
        // The second instance may have its role before this thread has emitted the signal, so the
        // comparison is retried while events are processed.
        QTRY_COMPARE(received, QList<QByteArray>{message});

        // Several in a row each arrive once.
        auto third = claimElsewhere(name, "toggle");
        QCOMPARE(waitFor(third), SingleInstance::Role::Secondary);
        QTRY_COMPARE(received.size(), 2);
    }

    void staleSocketOfACrashIsRecovered()
    {
        const QString name = QStringLiteral("quillon-test-stale");
        // This temporary instance only supplies the path and never claims. It is destroyed at the
        // end of the statement, before the real instance below claims the name.
        QVERIFY(leaveStaleSocket(SingleInstance(name).serverPath()));
        SingleInstance instance(name);
        QCOMPARE(instance.claim("toggle"), SingleInstance::Role::Primary);

        QList<QByteArray> received;
        connect(&instance, &SingleInstance::messageReceived, this,
                [&received](const QByteArray &m) { received << m; });
        // Being Primary is not enough: a second claim shows that the recovered path leads to a
        // socket which is really served.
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
        QVERIFY(busy.listen(SingleInstance(name).serverPath()));
        auto second = claimElsewhere(name, "toggle");
        // A plain get() here, unlike waitFor(), keeps this thread's event loop still, which is
        // what makes the first instance look busy.
        QCOMPARE(second.get(), SingleInstance::Role::Secondary);
        // Both checks are needed: a server goes on listening on its descriptor even after its
        // socket file has been unlinked, and then no later start could find it.
        QVERIFY(QFileInfo::exists(busy.fullServerName()));
        QVERIFY(busy.isListening());
    }

    void nextStartAfterTheFirstEndedIsPrimary()
    {
        const QString name = QStringLiteral("quillon-test-restart");
        {
            // The inner scope ends the first instance before the next claim is made.
            SingleInstance first(name);
            QCOMPARE(first.claim("toggle"), SingleInstance::Role::Primary);
        }
        auto again = claimElsewhere(name, "toggle");
        QCOMPARE(waitFor(again), SingleInstance::Role::Primary);
    }

    // Something at the socket's path that is no socket: left as it is, and the app runs alone.
    void somethingInTheWayStillLetsTheAppRun_data()
    {
        QTest::addColumn<QString>("thing");
        QTest::newRow("folder") << "folder";
        QTest::newRow("file") << "file";
    }

    void somethingInTheWayStillLetsTheAppRun()
    {
        QFETCH(QString, thing);
        // The row's word is part of the name, so what one row leaves at its path cannot block the
        // next row.
        const QString name = QStringLiteral("quillon-test-blocked-") + thing;
        const QString path = SingleInstance(name).serverPath();
        if (thing == QLatin1String("folder")) {
            // mkpath() creates the socket's path itself as the parent folder, with one entry
            // inside it.
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else {
            QFile file(path);
            // The four bytes are flushed when the file object leaves this block, before the claim.
            // The size check at the end relies on them to notice a truncated or replaced file.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
        }
        // Has to be registered before the claim that logs it. It also makes the warning
        // compulsory: the test fails if no matching message comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a socket")));
        SingleInstance instance(name);
        QCOMPARE(instance.claim("toggle"), SingleInstance::Role::Alone);
        QVERIFY(thing == QLatin1String("folder") ? QFileInfo(path).isDir()
                                                 : QFileInfo(path).size() == 4);
    }

    // Anything another user can plant in the shared temporary folder does not concern us.
    void shareableTemporaryFolderIsNotUsed_data()
    {
        QTest::addColumn<QString>("thing");
        QTest::newRow("folder") << "folder";
        QTest::newRow("file") << "file";
    }

    void shareableTemporaryFolderIsNotUsed()
    {
        QFETCH(QString, thing);
        const QString name = QStringLiteral("quillon-test-planted-") + thing;
        // Planted under the very name the instance uses, directly in the temporary folder, so an
        // instance that put its socket there would run into it.
        const QString planted = QDir::tempPath() + u'/' + name;
        QVERIFY(thing == QLatin1String("folder") ? QDir().mkpath(planted)
                                                 : QFile(planted).open(QIODevice::WriteOnly));
        SingleInstance first(name);
        QCOMPARE(first.claim("toggle"), SingleInstance::Role::Primary);
        auto second = claimElsewhere(name, "toggle");
        QCOMPARE(waitFor(second), SingleInstance::Role::Secondary);
    }

    void eachSessionHasItsOwnInstance_data()
    {
        QTest::addColumn<QString>("firstWayland");
        QTest::addColumn<QString>("firstX");
        QTest::addColumn<QString>("secondWayland");
        QTest::addColumn<QString>("secondX");
        QTest::addColumn<bool>("sameSession");

        const QString none;
        QTest::newRow("two Wayland displays") << "wayland-0"
                                              << ":0"
                                              << "wayland-1"
                                              << ":1" << false;
        QTest::newRow("two X displays") << none << ":0" << none << ":1" << false;
        QTest::newRow("Wayland display as a path")
            << "/run/user/0/wayland-0" << none << "/run/user/0/wayland-1" << none << false;
        // The second session has no DISPLAY and still counts as the same one: where a Wayland
        // display is given, it decides.
        QTest::newRow("one Wayland display, X apps too") << "wayland-0"
                                                         << ":0"
                                                         << "wayland-0" << none << true;
        // ":0" and ":0.0" are the same X display; the part after the dot only picks a screen on
        // it.
        QTest::newRow("one X display, screen named") << none << ":0" << none << ":0.0" << true;
    }

    void eachSessionHasItsOwnInstance()
    {
        QFETCH(QString, firstWayland);
        QFETCH(QString, firstX);
        QFETCH(QString, secondWayland);
        QFETCH(QString, secondX);
        QFETCH(bool, sameSession);

        // Held in an optional so that the first session's environment can be ended before the
        // second one's begins, while the first instance stays alive.
        std::optional<EnvironmentChange> session(
            std::in_place, std::map<const char *, QString>{{"WAYLAND_DISPLAY", firstWayland},
                                                           {"DISPLAY", firstX}});
        SingleInstance first;
        QCOMPARE(first.claim("toggle"), SingleInstance::Role::Primary);
        session.reset();
        session.emplace(std::map<const char *, QString>{{"WAYLAND_DISPLAY", secondWayland},
                                                        {"DISPLAY", secondX}});
        // Read on this thread while the second session's variables are in force, then handed to
        // the worker as a plain string.
        const QString secondName = SingleInstance::defaultName();
        // The name becomes a file name. A Wayland display given as a path, such as
        // /run/user/0/wayland-1, must not carry its slashes into it.
        QVERIFY(!secondName.contains(u'/'));
        auto second = claimElsewhere(secondName, "toggle");
        QCOMPARE(waitFor(second),
                 sameSession ? SingleInstance::Role::Secondary : SingleInstance::Role::Primary);
    }

    // Without a runtime folder the socket goes to a folder of our own in the temporary folder,
    // which must really be ours and private.
    void privateTemporaryFolder_data()
    {
        QTest::addColumn<QString>("planted"); // what stands at <tmp>/quillon-<uid> beforehand
        QTest::addColumn<bool>("usable");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("our private folder") << "private" << true;
        QTest::newRow("folder open to others") << "open" << false;
        QTest::newRow("folder of another user") << "foreign" << false;
        QTest::newRow("link to a private folder") << "link" << false;
        QTest::newRow("file") << "file" << false;
        // Ends in "runtime", so the test sets XDG_RUNTIME_DIR to a folder of mode 0755. That
        // folder must be passed over in favour of the private one in the temporary folder.
        QTest::newRow("runtime folder open to others, nothing") << "open runtime" << true;
    }

    void privateTemporaryFolder()
    {
        QFETCH(QString, planted);
        QFETCH(bool, usable);
        if (planted == QLatin1String("foreign") && ::getuid() != 0)
            QSKIP("only root can give a folder to another user");

        const QString temporary = TestEnvironment::instance().makeFolder(QStringLiteral("tmp"));
        const QString runtime = TestEnvironment::instance().makeFolder(QStringLiteral("runtime"));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0755) == 0);
        EnvironmentChange environment(
            {{"TMPDIR", temporary},
             {"XDG_RUNTIME_DIR",
              planted.endsWith(QLatin1String("runtime")) ? runtime : QString()}});
        // For user id 1000 this is <tmp>/quillon-1000.
        const QString folder = temporary + QStringLiteral("/quillon-%1").arg(::getuid());
        const QString elsewhere = TestEnvironment::instance().makeFolder(QStringLiteral("other"));
        // The link's target is itself private, so in that row only the link can be the reason for
        // the refusal.
        QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
        QVERIFY(plant(planted, folder, elsewhere));
        // Taken after planting and with the type bits, so the later comparison also notices a link
        // or file that was replaced by a folder.
        const mode_t modeBefore = modeOf(folder);

        if (!usable)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("No single-instance channel")));
        SingleInstance instance(QStringLiteral("quillon-test-private"));
        const SingleInstance::Role role = instance.claim("toggle");
        if (!usable) {
            QCOMPARE(role, SingleInstance::Role::Alone);
            QCOMPARE(modeOf(folder), modeBefore);
            // Nothing may have been created through the link either, hidden entries included.
            QVERIFY(
                QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
            return;
        }
        QCOMPARE(role, SingleInstance::Role::Primary);
        QCOMPARE(QFileInfo(instance.serverPath()).absolutePath(), folder);
        // The mask drops the file type and keeps the permission and special bits; the type is
        // checked separately below. As modeOf() does not follow links, a link to a folder would
        // not pass there.
        QCOMPARE(modeOf(folder) & 07777, mode_t(0700));
        QVERIFY(S_ISDIR(modeOf(folder)));
    }

    // Another user listening where we look for a running instance: neither taken for one nor
    // told anything.
    void socketOfAnotherUserIsNotAnInstance_data()
    {
        QTest::addColumn<bool>("inTheTemporaryFolder");
        // Where the socket used to be, and where the private folder goes without a runtime folder.
        QTest::newRow("at quillon-<uid> in the temporary folder") << true;
        // Any folder given where another user can reach: only the peer's credentials tell.
        QTest::newRow("at the socket's path in a shared folder") << false;
    }

    void socketOfAnotherUserIsNotAnInstance()
    {
        QFETCH(bool, inTheTemporaryFolder);
        if (const QString why = OtherUser::ensure(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir(QStringLiteral("/tmp/quillon-shared-XXXXXX"));
        const QString shared = makeSharedFolder(dir);
        QVERIFY(!shared.isEmpty());
        const QString name = QStringLiteral("quillon-test-squatted");
        EnvironmentChange environment({{"TMPDIR", shared}, {"XDG_RUNTIME_DIR", QString()}});
        // In the first row the other user's socket stands where our private folder would go; in
        // the second it stands exactly at our socket's path.
        const QString squatted =
            shared + u'/' +
            (inTheTemporaryFolder ? QStringLiteral("quillon-%1").arg(::getuid()) : name);

        QProcess squatter;
        OtherUser::listenAt(squatter, squatted);
        QVERIFY(squatter.waitForStarted());
        QByteArray heard;
        // Output can arrive in pieces, so each retry appends what is new until a full line is
        // there. Claiming before the squatter listens would find the path free and test nothing.
        QTRY_VERIFY_WITH_TIMEOUT((heard += squatter.readAllStandardOutput()).contains('\n'), 30000);
        QCOMPARE(heard, QByteArray("listening\n"));

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("No single-instance channel")));
        std::optional<SingleInstance> instance;
        // The name alone leaves the folder to be found through the environment set above; the
        // second form names the shared folder directly.
        if (inTheTemporaryFolder)
            instance.emplace(SingleInstance::defaultName());
        else
            instance.emplace(name, shared);
        QCOMPARE(instance->claim("toggle"), SingleInstance::Role::Alone);

        squatter.closeWriteChannel();
        QVERIFY(squatter.waitForFinished(30000));
        // Read only after the process has ended, so that anything it printed late is included.
        heard = squatter.readAllStandardOutput();
        QVERIFY2(!heard.contains("toggle"), heard.constData());
        QVERIFY(QFileInfo(squatted).exists());
    }

    // A client of another user that reaches our socket (its folder and the socket open to all)
    // is not heard and gets no answer.
    void clientOfAnotherUserIsNotHeard()
    {
        if (const QString why = OtherUser::ensure(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir(QStringLiteral("/tmp/quillon-shared-XXXXXX"));
        const QString shared = makeSharedFolder(dir);
        QVERIFY(!shared.isEmpty());
        SingleInstance primary(QStringLiteral("quillon-test-intruded"), shared);
        QCOMPARE(primary.claim("toggle"), SingleInstance::Role::Primary);
        // Connecting to a socket file needs write permission on it. Opening it to all, once the
        // claim has created it, means that file permissions cannot be what keeps the client out.
        QVERIFY(::chmod(QFile::encodeName(primary.serverPath()).constData(), 0777) == 0);
        QList<QByteArray> received;
        connect(&primary, &SingleInstance::messageReceived, this,
                [&received](const QByteArray &m) { received << m; });

        QProcess client;
        OtherUser::sendToggle(client, primary.serverPath());
        // The retry loop keeps processing events, so the primary can deal with the client
        // meanwhile. A blocking waitForFinished() would keep it from reacting at all.
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 60000);
        // Exit code 0 shows that the client ran to its end, so the empty reply below is not just
        // the result of a failed start.
        QCOMPARE(client.exitCode(), 0);
        QCOMPARE(client.readAllStandardOutput().trimmed(), QByteArray("reply b''"));
        QCOMPARE(received, QList<QByteArray>());

        // Our own user is still heard.
        auto ours = std::async(std::launch::async, [&primary] {
            // claimElsewhere() passes only a name, and this instance also needs the shared folder.
            // The captured reference stays valid because waitFor() ends the task before the
            // primary is destroyed.
            SingleInstance other(QStringLiteral("quillon-test-intruded"),
                                 QFileInfo(primary.serverPath()).absolutePath());
            return other.claim("toggle");
        });
        QCOMPARE(waitFor(ours), SingleInstance::Role::Secondary);
        // The list must hold this one message only, so a late delivery from the other user's
        // client would show up here too.
        QTRY_COMPARE(received, QList<QByteArray>{"toggle"});
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc has to be included here,
// after the class.
QUILLON_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
