// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QDBusServiceWatcher;
class QTimer;

// Tells whether a system tray exists and reports when one appears. Qt picks between a
// StatusNotifierItem and the XEmbed tray once, when the tray icon is created, and an app started
// at login often runs before the panel: so the icon is created only once a tray is there.
class TrayWatcher : public QObject {
    Q_OBJECT

public:
    explicit TrayWatcher(QObject *parent = nullptr);

    // A StatusNotifierItem host is registered, or an XEmbed tray owns its selection.
    static bool isAvailable();
    static bool hasStatusNotifierHost();
    static bool hasXEmbedTray();

    // Starts watching; emits available() once, as soon as a tray appears.
    void watch();

signals:
    void available();

private slots:
    // A slot because D-Bus signals connect by name.
    void check();

private:
    QDBusServiceWatcher *m_dbusWatcher = nullptr;
    QTimer *m_poll = nullptr;
    bool m_reported = false;
};
