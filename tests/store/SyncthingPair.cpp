// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncthingPair.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUuid>

namespace {

// Runs two Syncthing daemons as child processes and judges over their local REST interface whether
// they have caught up with each other. start() first generates an identity, key and ports for both
// sides, because each config names both devices, then writes a config and launches a daemon side
// by side. After that connected() and settled() are meant to be polled: each call asks both
// daemons afresh through get() and keeps no result. The sides' records in m_sides carry the ids,
// ports and keys from the start steps to the queries, and stop() ends whatever processes are still
// running.
constexpr int processWaitMs = 30000;
const QString folderId = QStringLiteral("quillon-notes");

quint16 freePort()
{
    // Port 0 lets the system choose an unused port. The probe is closed when it goes out of scope,
    // which releases the port for the daemon to bind. A result of 0 means that listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("syncthing"));
}

// The note files of a folder, by name, with their bytes.
QMap<QString, QByteArray> noteFiles(const QString &folder)
{
    // The map is ordered by name, so two folders compare equal whatever order their files are
    // listed in. A file that cannot be opened is left out, and so counts as missing in the
    // comparison in settled().
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files);
    for (const QString &name : names) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

QString tail(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log at %1)\n").arg(path);
    // The cut is made in bytes before decoding, so the first character shown may be a broken one.
    // A log shorter than 3000 bytes is returned whole.
    const QByteArray all = file.readAll();
    return QString::fromUtf8(all.right(3000));
}

} // namespace

bool SyncthingPair::available()
{
    return !program().isEmpty();
}

SyncthingPair::SyncthingPair(const QString &root, const std::array<QString, 2> &folders)
    : m_root(root)
{
    for (int i = 0; i < 2; ++i) {
        // The index keeps the two homes apart: root "/tmp/x" gives "/tmp/x/syncthing-0" and
        // "/tmp/x/syncthing-1".
        m_sides[i].home = root + QStringLiteral("/syncthing-%1").arg(i);
        m_sides[i].folder = folders[i];
    }
}

SyncthingPair::~SyncthingPair()
{
    stop();
}

bool SyncthingPair::generate(Side &side, QString *error)
{
    QProcess generator;
    // Merged channels put error output into readAll() too, so the failure message below holds what
    // the program printed on either channel.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(program(), {QStringLiteral("generate"), QStringLiteral("--home=") + side.home,
                                QStringLiteral("--no-default-folder")});
    if (!generator.waitForFinished(processWaitMs) || generator.exitCode() != 0) {
        *error =
            QStringLiteral("syncthing generate failed: ") + QString::fromUtf8(generator.readAll());
        return false;
    }
    const QString output = QString::fromUtf8(generator.readAll());
    // The device id is known only from the program's output. The pattern takes capitals, digits
    // and dashes, so the capture ends at the line break.
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("Device ID: ([A-Z0-9-]+)")).match(output);
    if (!id.hasMatch()) {
        *error = QStringLiteral("no device id in: ") + output;
        return false;
    }
    side.deviceId = id.captured(1);
    // Id128 gives 32 hex digits without braces or dashes, which can stand in the XML and in a
    // request header without escaping.
    side.apiKey = QUuid::createUuid().toString(QUuid::Id128);
    side.syncPort = freePort();
    side.guiPort = freePort();
    return true;
}

bool SyncthingPair::writeConfig(const Side &side, QString *error) const
{
    QString devices;
    QString folderDevices;
    // Both devices are listed in both configs, the side's own included, so the two lists are the
    // same. This needs the id and sync port of both sides, hence generate() must have run for both
    // before the first call.
    for (const Side &each : m_sides) {
        devices += QStringLiteral("  <device id=\"%1\" name=\"%1\" compression=\"metadata\">\n"
                                  "    <address>tcp://127.0.0.1:%2</address>\n  </device>\n")
                       .arg(each.deviceId)
                       .arg(each.syncPort);
        folderDevices += QStringLiteral("    <device id=\"%1\"></device>\n").arg(each.deviceId);
    }
    // The four-string arg() fills %1 to %4 in one pass, and the calls after it fill %5, %6 and %7
    // in turn, so their order must follow the numbers. A percent sign without a digit, as in
    // unit="%", is left alone. The folder path is escaped because it stands inside an XML
    // attribute.
    const QString config =
        QStringLiteral("<configuration version=\"36\">\n"
                       "  <folder id=\"%1\" label=\"notes\" path=\"%2\" type=\"sendreceive\""
                       " rescanIntervalS=\"5\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
                       "    <filesystemType>basic</filesystemType>\n"
                       "%3    <minDiskFree unit=\"%\">0</minDiskFree>\n"
                       // Left out, these would be zero: no conflict copies at all.
                       "    <maxConflicts>10</maxConflicts>\n"
                       "    <markerName>.stfolder</markerName>\n"
                       "    <maxConcurrentWrites>2</maxConcurrentWrites>\n"
                       "    <weakHashThresholdPct>25</weakHashThresholdPct>\n"
                       "    <order>random</order>\n"
                       "    <blockPullOrder>standard</blockPullOrder>\n"
                       "    <copyRangeMethod>standard</copyRangeMethod>\n"
                       "  </folder>\n%4"
                       "  <gui enabled=\"true\" tls=\"false\">\n"
                       "    <address>127.0.0.1:%5</address>\n    <apikey>%6</apikey>\n  </gui>\n"
                       "  <options>\n"
                       "    <listenAddress>tcp://127.0.0.1:%7</listenAddress>\n"
                       "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                       "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                       "    <relaysEnabled>false</relaysEnabled>\n"
                       "    <natEnabled>false</natEnabled>\n"
                       "    <urAccepted>-1</urAccepted>\n"
                       "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                       "    <startBrowser>false</startBrowser>\n"
                       "    <crashReportingEnabled>false</crashReportingEnabled>\n"
                       "    <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
                       "  </options>\n"
                       "</configuration>\n")
            .arg(folderId, side.folder.toHtmlEscaped(), folderDevices, devices)
            .arg(side.guiPort)
            .arg(side.apiKey)
            .arg(side.syncPort);
    // This replaces the config.xml in the home that generate() made, while the keys beside it stay
    // and still match the device id.
    QFile file(side.home + QStringLiteral("/config.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        *error = QStringLiteral("cannot write ") + file.fileName();
        return false;
    }
    // Syncthing refuses a folder without its marker (a guard against unmounted drives).
    return QDir().mkpath(side.folder + QStringLiteral("/.stfolder"));
}

bool SyncthingPair::start(QString *error)
{
    // Two loops, not one: the first config already needs the second side's device id and port. If
    // a later step fails, a daemon started earlier keeps running until stop() or the destructor
    // ends it.
    for (Side &side : m_sides) {
        if (!generate(side, error))
            return false;
    }
    for (Side &side : m_sides) {
        if (!writeConfig(side, error))
            return false;
        side.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        env.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
        side.process->setProcessEnvironment(env);
        side.process->setProcessChannelMode(QProcess::MergedChannels);
        // With merged channels, error output lands in this file as well, which is where logTail()
        // reads it.
        side.process->setStandardOutputFile(side.home + QStringLiteral("/log.txt"));
        side.process->start(program(),
                            {QStringLiteral("serve"), QStringLiteral("--home=") + side.home,
                             QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                             QStringLiteral("--no-upgrade")});
        // This waits for the process to exist, not for its REST interface to answer. Until it
        // does, get() yields nothing and connected() returns false, so callers poll.
        if (!side.process->waitForStarted(processWaitMs)) {
            *error = QStringLiteral("syncthing did not start: ") + side.process->errorString();
            return false;
        }
    }
    return true;
}

std::optional<QJsonObject> SyncthingPair::get(const Side &side, const QString &pathAndQuery)
{
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(side.guiPort).arg(pathAndQuery)));
    request.setRawHeader("X-API-Key", side.apiKey.toUtf8());
    // The transfer timeout is shorter than the 15 second wait below, so a stalled request normally
    // ends as a reply with an error before the wait runs out.
    request.setTransferTimeout(10000);
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    // A reply that has already finished would not signal again, so that is checked first. The wait
    // runs the event loop, so timers and watchers of the calling program may fire during a query.
    if (!reply->isFinished() && !done.wait(15000))
        return std::nullopt;
    if (reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    // A body that is not a JSON object becomes an empty object, not nullopt. Callers therefore
    // read their values with defaults that count as "not yet".
    return QJsonDocument::fromJson(reply->readAll()).object();
}

bool SyncthingPair::connected()
{
    for (int i = 0; i < 2; ++i) {
        const std::optional<QJsonObject> connections =
            get(m_sides[i], QStringLiteral("/rest/system/connections"));
        if (!connections)
            return false;
        // With two sides, 1 - i is the other one: side 0 looks up side 1's id and the reverse. An
        // absent entry gives an empty object, whose "connected" reads as false.
        const QJsonObject other = connections->value(QStringLiteral("connections"))
                                      .toObject()
                                      .value(m_sides[1 - i].deviceId)
                                      .toObject();
        if (!other.value(QStringLiteral("connected")).toBool())
            return false;
    }
    return true;
}

bool SyncthingPair::settled()
{
    for (int i = 0; i < 2; ++i) {
        const std::optional<QJsonObject> status =
            get(m_sides[i], QStringLiteral("/rest/db/status?folder=") + folderId);
        // The default of -1 makes a missing count differ from 0, so an incomplete answer is not
        // mistaken for nothing left to pull.
        if (!status || status->value(QStringLiteral("state")).toString() != u"idle" ||
            status->value(QStringLiteral("needTotalItems")).toInt(-1) != 0)
            return false;
        const std::optional<QJsonObject> completion =
            get(m_sides[i], QStringLiteral("/rest/db/completion?folder=%1&device=%2")
                                .arg(folderId, m_sides[1 - i].deviceId));
        // A missing value reads as 0.0, and so counts as incomplete.
        if (!completion || completion->value(QStringLiteral("completion")).toDouble() < 100.0)
            return false;
    }
    // The daemons can report idle before they have noticed a fresh edit, so the files themselves
    // are compared too. Two folders without notes compare equal.
    return noteFiles(m_sides[0].folder) == noteFiles(m_sides[1].folder);
}

QString SyncthingPair::logTail() const
{
    QString out;
    for (const Side &side : m_sides)
        out += QStringLiteral("--- %1\n").arg(side.home) +
               tail(side.home + QStringLiteral("/log.txt"));
    return out;
}

void SyncthingPair::stop()
{
    for (Side &side : m_sides) {
        // Skips a side that was never started or has already ended, so stop() may be called again,
        // as the destructor does after an explicit stop.
        if (!side.process || side.process->state() == QProcess::NotRunning)
            continue;
        side.process->terminate();
        // A daemon gets 30 seconds to shut down by itself before it is killed. The second wait
        // collects the killed process, so that it is gone before its QProcess is destroyed.
        if (!side.process->waitForFinished(processWaitMs)) {
            side.process->kill();
            side.process->waitForFinished(processWaitMs);
        }
    }
}
