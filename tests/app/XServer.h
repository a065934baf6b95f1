// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A private X display for tests: Xvfb on a free display number (-displayfd), plus any helper
// clients (window manager, tray host) started on it. Everything started here is stopped by its
// process id, last started first.
class XServer {
public:
    // The exit code that CTest maps to "skipped" (SKIP_RETURN_CODE).
    static constexpr int skipCode = 77;

    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    static bool xvfbInstalled();

    // Starts Xvfb (with any further server options); false (with the reason in error()) when it
    // does not come up.
    bool start(const QString &geometry = QStringLiteral("1280x800x24"),
               const QStringList &options = {});
    QString display() const { return m_display; }
    QString error() const { return m_error; }

    // Starts program on the display (DISPLAY set); its output goes to logFile, or is discarded.
    // Null when it cannot start.
    QProcess *startClient(const QString &program, const QStringList &arguments = {},
                          const QString &logFile = {});
    // Stops one process started here (SIGTERM, then SIGKILL after graceMs) and forgets it.
    // Whether it ended on its own with exit code 0: under the sanitizers a report at exit (a
    // leak) gives another code, so the app's tests check this.
    bool stopClient(QProcess *process, int graceMs = 5000);
    void stop();

    static bool stopProcess(QProcess *process, int graceMs = 5000);

private:
    std::unique_ptr<QProcess> m_xvfb;
    std::vector<std::unique_ptr<QProcess>> m_clients;
    QString m_display;
    QString m_error;
};
