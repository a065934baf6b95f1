// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchKeyJob.h"

#include "store/ScanParts.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// Shares the folding of a list between a pool thread and the thread that calls finish(). Both loop
// over foldNext, which hands out indexes through m_next and counts completed keys in m_done under
// m_mutex.
std::atomic<SearchKeyJob::WorkerGate> workerGate{nullptr};

// Fewer texts than this left to fold are not worth starting a thread for.
constexpr qsizetype textsPerHelper = 256;

} // namespace

void SearchKeyJob::setWorkerGate(WorkerGate gate)
{
    workerGate = gate;
}

std::shared_ptr<SearchKeyJob> SearchKeyJob::start(QList<QString> texts)
{
    auto job = std::make_shared<SearchKeyJob>(std::move(texts));
    // The worker holds the job: a store that goes away meanwhile only cancels it.
    QThreadPool::globalInstance()->start([job] { job->runOnWorker(); });
    return job;
}

SearchKeyJob::SearchKeyJob(QList<QString> texts)
    : m_texts(std::move(texts))
    , m_keys(size_t(m_texts.size()))
    , m_state(std::make_unique<std::atomic<int>[]>(size_t(m_texts.size())))
{
}

bool SearchKeyJob::claimAndFold(qsizetype i)
{
    std::atomic<int> &state = m_state[size_t(i)];
    int expected = Free;
    if (state.load(std::memory_order_relaxed) != Free ||
        !state.compare_exchange_strong(expected, Folding, std::memory_order_acquire))
        return false;
    m_keys[size_t(i)] = SearchKey(m_texts.at(i));
    state.store(Folded, std::memory_order_release);
    state.notify_all();
    return true;
}

const SearchKey &SearchKeyJob::keyOf(qsizetype i, qsizetype &folded)
{
    if (claimAndFold(i)) {
        ++folded;
        return m_keys[size_t(i)];
    }
    // Folded already, or being folded by another thread: that takes one text's time at most.
    std::atomic<int> &state = m_state[size_t(i)];
    for (int seen = state.load(std::memory_order_acquire); seen != Folded;
         seen = state.load(std::memory_order_acquire))
        state.wait(seen, std::memory_order_acquire);
    return m_keys[size_t(i)];
}

void SearchKeyJob::countFolded(qsizetype folded)
{
    if (folded == 0 || m_done.fetch_add(folded, std::memory_order_acq_rel) + folded != size())
        return;
    const std::lock_guard lock(m_mutex);
    m_allDone.notify_all();
}

void SearchKeyJob::runOnWorker()
{
    if (const WorkerGate gate = workerGate)
        gate();
    // From the oldest note up: a search scans from the newest down, and takes what it meets.
    // Each text is counted as it is folded: a search that took the others is done with the
    // job as soon as they are.
    for (qsizetype i = size() - 1; i >= 0 && !m_cancelled; --i) {
        if (claimAndFold(i)) {
            m_byWorker.fetch_add(1, std::memory_order_relaxed);
            countFolded(1);
        }
    }
}

void SearchKeyJob::foldForward()
{
    qsizetype folded = 0;
    for (qsizetype i = m_next.fetch_add(1); i < size(); i = m_next.fetch_add(1))
        folded += claimAndFold(i) ? 1 : 0;
    countFolded(folded);
}

void SearchKeyJob::finish()
{
    // A search is waiting for every key: what is left is folded on every core, not only on the
    // worker and this thread.
    const qsizetype left = size() - m_done.load();
    const int helpers = int(
        std::clamp<qsizetype>(left / textsPerHelper, 1, std::max(1, QThread::idealThreadCount())));
    runParts(helpers, [this](int) { foldForward(); });
    std::unique_lock lock(m_mutex);
    m_allDone.wait(lock, [this] { return isFinished(); });
}
