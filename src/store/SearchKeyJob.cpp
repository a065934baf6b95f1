// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchKeyJob.h"

#include "store/ScanParts.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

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
    , m_folded(std::make_unique<std::atomic<bool>[]>(size_t(m_texts.size())))
{
}

void SearchKeyJob::runOnWorker()
{
    if (const WorkerGate gate = workerGate)
        gate();
    foldWhileLeft(true);
}

void SearchKeyJob::foldWhileLeft(bool untilCancelled)
{
    // Counted once at the end: threads folding side by side do not take the lock per text.
    qsizetype folded = 0;
    while (!(untilCancelled && m_cancelled)) {
        const qsizetype i = m_next.fetch_add(1);
        if (i >= m_texts.size())
            break;
        m_keys[size_t(i)] = SearchKey(m_texts.at(i));
        m_folded[size_t(i)].store(true, std::memory_order_release);
        ++folded;
    }
    const std::lock_guard lock(m_mutex);
    m_done += folded;
    if (m_done == m_texts.size())
        m_allDone.notify_all();
}

bool SearchKeyJob::isFinished()
{
    const std::lock_guard lock(m_mutex);
    return m_done == m_texts.size();
}

void SearchKeyJob::finish()
{
    // A search is waiting for every key: what is left is folded on every core, not only on the
    // worker and this thread.
    const qsizetype left = m_texts.size() - m_next.load();
    const int helpers = int(
        std::clamp<qsizetype>(left / textsPerHelper, 1, std::max(1, QThread::idealThreadCount())));
    runParts(helpers, [this](int) { foldWhileLeft(false); });
    std::unique_lock lock(m_mutex);
    m_allDone.wait(lock, [this] { return m_done == m_texts.size(); });
}
