// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/SearchKeyJob.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>

// Holds the background folding of search keys back until released.
namespace WorkerGate {

inline QSemaphore open;
inline std::atomic<int> entered{0};

inline void gate()
{
    ++entered;
    open.acquire();
}

// While in scope, every worker that starts waits at the gate; the gate opens when it goes.
struct Guard {
    Guard()
    {
        // Jobs of earlier cases must not be the ones held.
        QThreadPool::globalInstance()->waitForDone();
        open.tryAcquire(open.available());
        entered = 0;
        SearchKeyJob::setWorkerGate(&gate);
    }
    ~Guard()
    {
        SearchKeyJob::setWorkerGate(nullptr);
        open.release(1000);
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

} // namespace WorkerGate
