// SPDX-License-Identifier: GPL-3.0-or-later
#include "XServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>

#include <csignal>

// Runs a private Xvfb display and the programs that connect to it. start() has to succeed first,
// because it learns the display number that startClient() hands to each program as DISPLAY. This
// object owns the server and its clients: a pointer from startClient() is valid until stopClient()
// or stop() ends that process. Destroying the object stops whatever is still running.
XServer::~XServer()
{
    stop();
}

bool XServer::xvfbInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XServer::start(const QString &geometry, const QStringList &options)
{
    m_xvfb = std::make_unique<QProcess>();
    m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    // Its complaints (a display already in use, say) beside the test program, for a failed start.
    m_xvfb->setStandardErrorFile(QCoreApplication::applicationDirPath() + u'/' +
                                     QCoreApplication::applicationName() +
                                     QStringLiteral("-xvfb.log"),
                                 QIODevice::Append);
    // -displayfd 1: Xvfb picks a free display and writes its number on stdout once it is ready.
    const QStringList arguments{QStringLiteral("-displayfd"),
                                QStringLiteral("1"),
                                QStringLiteral("-screen"),
                                QStringLiteral("0"),
                                geometry,
                                QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")};
    m_xvfb->start(QStringLiteral("Xvfb"), arguments + options);
    if (!m_xvfb->waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_xvfb->errorString();
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(20000);
    // The number can arrive in pieces, so only the newline shows it is complete: "9" followed by
    // "9\n" is display 99, not 9. The loop also ends when Xvfb exits or 20 seconds have passed.
    while (!out.contains('\n') && !deadline.hasExpired() && m_xvfb->state() == QProcess::Running) {
        m_xvfb->waitForReadyRead(200);
        out += m_xvfb->readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        m_error = QStringLiteral("Xvfb reported no display");
        stopProcess(m_xvfb.get());
        return false;
    }
    // "99\n" becomes ":99", the form DISPLAY expects.
    m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    return true;
}

QProcess *XServer::startClient(const QString &program, const QStringList &arguments,
                               const QString &logFile)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process->setProcessEnvironment(env);
    const QString output = logFile.isEmpty() ? QProcess::nullDevice() : logFile;
    // Both streams go to the same file, so both append; truncating on opening would let one wipe
    // what the other wrote.
    process->setStandardOutputFile(output, QIODevice::Append);
    process->setStandardErrorFile(output, QIODevice::Append);
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        return nullptr;
    // Only the owning pointer moves into the list. The QProcess stays where it is, so pointers
    // returned earlier remain valid as clients are added.
    m_clients.push_back(std::move(process));
    return m_clients.back().get();
}

bool XServer::stopClient(QProcess *process, int graceMs)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->get() == process) {
            // Stopped before erase(), which deletes the QProcess; the caller's pointer must not be
            // used afterwards.
            const bool clean = stopProcess(process, graceMs);
            m_clients.erase(it);
            return clean;
        }
    }
    return false;
}

// True means exit code 0 without a signal. A program that lets SIGTERM kill it counts as crashed
// and gives false, as does one that needed SIGKILL. A process that had already ended is judged by
// how it ended.
bool XServer::stopProcess(QProcess *process, int graceMs)
{
    if (!process)
        return false;
    if (process->state() != QProcess::NotRunning) {
        // By process id: SIGTERM, then SIGKILL when it does not go.
        const qint64 pid = process->processId();
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        if (!process->waitForFinished(graceMs) && pid > 0) {
            ::kill(pid_t(pid), SIGKILL);
            process->waitForFinished(5000);
            return false;
        }
    }
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

void XServer::stop()
{
    // Clients go first, the newest before the older ones, so that none loses its display while it
    // is still shutting down.
    while (!m_clients.empty()) {
        stopProcess(m_clients.back().get());
        m_clients.pop_back();
    }
    if (m_xvfb) {
        stopProcess(m_xvfb.get());
        m_xvfb.reset();
    }
}
