// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// The longest stretch the thread's event loop spent busy, from start() to stop(): the time
// between its waits for events (a key pressed meanwhile waited at most that long to be seen).
// The stretch that start() opens ends at the first wait, like any other.
class BusyStretch : public QObject {
public:
    BusyStretch();
    void start();
    // The longest stretch in ms, the one still open included.
    double stop();

private:
    void blocking();
    void woken();

    double m_since = 0;
    double m_longest = 0;
    bool m_busy = false;
};
