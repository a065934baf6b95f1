// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusyStretch.h"

#include <QAbstractEventDispatcher>

#include <algorithm>
#include <ctime>

namespace {

double nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

} // namespace

BusyStretch::BusyStretch()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &BusyStretch::blocking);
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &BusyStretch::woken);
}

void BusyStretch::start()
{
    m_longest = 0;
    m_since = nowMs();
    m_busy = true;
}

double BusyStretch::stop()
{
    blocking();
    return m_longest;
}

void BusyStretch::blocking()
{
    if (m_busy)
        m_longest = std::max(m_longest, nowMs() - m_since);
    m_busy = false;
}

void BusyStretch::woken()
{
    if (m_busy)
        return; // woken again without having waited: the same stretch goes on
    m_since = nowMs();
    m_busy = true;
}
