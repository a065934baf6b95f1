// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Reports every change of the window manager's active window (_NET_ACTIVE_WINDOW on the root
// window), whichever application it goes to. Does nothing off X11.
class ActiveWindowWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit ActiveWindowWatcher(QObject *parent = nullptr);
    ~ActiveWindowWatcher() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // The new active window (0 for none).
    void changed(quint32 window);

private:
    uint32_t m_root = 0;
    uint32_t m_atom = 0;

    quint32 activeWindow() const;
};
