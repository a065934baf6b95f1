// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <atomic>
#include <thread>

// The longest stretch this thread spends busy, seen the way an input event sees it: while the
// object lives, another thread posts a probe every half millisecond, and the longest a probe
// waited to be handled is the longest the thread did not look at its events (to within half a
// millisecond).
class BusyStretch : public QObject {
public:
    BusyStretch();
    ~BusyStretch() override;
    BusyStretch(const BusyStretch &) = delete;
    BusyStretch &operator=(const BusyStretch &) = delete;

    // Forgets the stretches so far.
    void restart();
    // The longest wait since restart() in ms, that of the probes still waiting included.
    double longest();

private:
    void probe();

    std::atomic<bool> m_stopping{false};
    double m_longest = 0;
    std::thread m_prober;
};
