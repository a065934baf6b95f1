// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusyStretch.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

// Times how long posted probes wait in the queue of the thread that made the object: a helper
// thread stamps and posts them, and their handlers keep the maximum over there, so m_longest needs
// no lock.
double nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

} // namespace

BusyStretch::BusyStretch()
    : m_prober([this] { probe(); })
{
}

BusyStretch::~BusyStretch()
{
    m_stopping = true;
    m_prober.join();
}

void BusyStretch::probe()
{
    while (!m_stopping.load()) {
        QMetaObject::invokeMethod(
            this, [this, posted = nowMs()] { m_longest = std::max(m_longest, nowMs() - posted); },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void BusyStretch::restart()
{
    // Runs the probes still queued before clearing, or their waits from before the restart would
    // count after it.
    QCoreApplication::sendPostedEvents(this);
    m_longest = 0;
}

double BusyStretch::longest()
{
    QCoreApplication::sendPostedEvents(this);
    return m_longest;
}
