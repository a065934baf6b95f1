// SPDX-License-Identifier: GPL-3.0-or-later
// SIGKILL at random moments of a save, round after round, by a real second process: the note file
// is always one whole version (the last reported one or the one being written), never empty or
// cut, and no other note appears. QUILLON_KILL_ROUNDS sets how many rounds (30 by default);
// QUILLON_KILL_SEED replays a run.
#include "KillWriter.h"
#include "StoreTestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>

namespace {

int roundsToRun()
{
    const int rounds = qEnvironmentVariableIntValue("QUILLON_KILL_ROUNDS");
    return rounds > 0 ? rounds : 30;
}

quint32 seed()
{
    bool ok = false;
    const quint32 given = qEnvironmentVariable("QUILLON_KILL_SEED").toUInt(&ok);
    return ok ? given : QRandomGenerator::system()->generate();
}

QStringList visibleFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
}

} // namespace

class KillDuringSaveTest : public QObject {
    Q_OBJECT

private slots:
    void everyKillLeavesOneWholeVersion()
    {
        const quint32 runSeed = seed();
        qInfo("QUILLON_KILL_SEED=%u", runSeed);
        QRandomGenerator random(runSeed);
        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("kill"));
        const QString note = folder + QStringLiteral("/kill.md");
        StoreTest::writeText(note, KillWriter::versionText(0));

        int lastReported = 0;
        const int rounds = roundsToRun();
        for (int round = 0; round < rounds; ++round) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const int first = lastReported + 1;
            writer.start(QStringLiteral(QUILLON_KILL_WRITER),
                         {folder, QString::number(first), QString::number(first + 1000)});
            QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
            // Killed after a random number of finished saves and a random moment into the next.
            const int saves = int(random.bounded(1, 4));
            QString output;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                output += QString::fromLatin1(writer.readAllStandardOutput());
                return output.count(u'\n') >= saves || writer.state() == QProcess::NotRunning;
                         },
                         60000),
                     "the writer reported no saves");
            QVERIFY2(writer.state() == QProcess::Running,
                     qPrintable(QStringLiteral("round %1: the writer ended with %2")
                                    .arg(round)
                                    .arg(writer.exitCode())));
            QThread::usleep(random.bounded(0, 3000));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(30000));
            output += QString::fromLatin1(writer.readAllStandardOutput());
            const QStringList reported = output.split(u'\n', Qt::SkipEmptyParts);
            QVERIFY(!reported.isEmpty());
            lastReported = reported.constLast().toInt();

            const QString onDisk = StoreTest::readText(note);
            const int version = KillWriter::versionOf(onDisk);
            QVERIFY2(version == lastReported || version == lastReported + 1,
                     qPrintable(QStringLiteral("round %1: version %2 on disk, %3 reported")
                                    .arg(round)
                                    .arg(version)
                                    .arg(lastReported)));
            QVERIFY2(onDisk == KillWriter::versionText(version),
                     qPrintable(QStringLiteral("round %1: version %2 is not whole (%3 chars)")
                                    .arg(round)
                                    .arg(version)
                                    .arg(onDisk.size())));
            lastReported = version;
            QCOMPARE(visibleFiles(folder), QStringList{QStringLiteral("kill.md")});
        }
        // How many kills landed inside a write (each left its hidden temporary file behind).
        qInfo(
            "%lld of %d kills left a temporary file",
            qsizetype(QDir(folder)
                          .entryList({QStringLiteral(".quillon-*.tmp")}, QDir::Files | QDir::Hidden)
                          .size()),
            rounds);
    }
};

QUILLON_TEST_MAIN(KillDuringSaveTest)
#include "KillDuringSaveTest.moc"
