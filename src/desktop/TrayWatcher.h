// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QDBusServiceWatcher;
class QTimer;

// Tells whether a system tray exists and follows it as it comes and goes. Qt picks between a
// StatusNotifierItem and the XEmbed tray once per process, when the first tray icon is created,
// and an app started at login often runs before the panel: so the icon is created only once a
// tray is there, and the app hears when either kind of tray appears or goes.
class TrayWatcher : public QObject {
    Q_OBJECT

public:
    explicit TrayWatcher(QObject *parent = nullptr);

    // A StatusNotifierItem host is registered, or an XEmbed tray owns its selection.
    static bool isAvailable();
    static bool hasStatusNotifierHost();
    static bool hasXEmbedTray();
    // The window that owns the XEmbed tray selection, 0 for none.
    static quint32 xembedTrayOwner();

    // Starts watching; emits available() once, as soon as a tray appears, and changed() each
    // time either kind of tray appears or goes from then on.
    void watch();
    // Asks both kinds of tray again now (changed() when that differs from what was known).
    void recheck();

    bool statusNotifierHost() const { return m_statusNotifier; }
    bool xembedTray() const { return m_xembedOwner != 0; }
    // Counts each start of a tray of that kind seen here (a host registered, a new watcher, a
    // new selection owner): an icon made before the last start has to be made again.
    int statusNotifierStarts() const { return m_statusNotifierStarts; }
    int xembedStarts() const { return m_xembedStarts; }

signals:
    void available();
    void changed();

private slots:
    // Slots because D-Bus signals connect by name.
    void checkStatusNotifier();
    void watcherOwnerChanged(const QString &service, const QString &oldOwner,
                             const QString &newOwner);
    void checkXEmbed();

private:
    void update(bool statusNotifier, bool newWatcher, quint32 xembedOwner);

    QDBusServiceWatcher *m_dbusWatcher = nullptr;
    QTimer *m_poll = nullptr;
    bool m_statusNotifier = false;
    quint32 m_xembedOwner = 0;
    int m_statusNotifierStarts = 0;
    int m_xembedStarts = 0;
    bool m_reported = false;
};
