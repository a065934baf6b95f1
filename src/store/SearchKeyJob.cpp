// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchKeyJob.h"

#include <QThreadPool>

namespace {

// Shares the folding of a list between a pool thread and the thread that calls finish(). Both loop
// over foldNext, which hands out indexes through m_next and counts completed keys in m_done under
// m_mutex.
std::atomic<SearchKeyJob::WorkerGate> workerGate{nullptr};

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
{
}

void SearchKeyJob::runOnWorker()
{
    // Read once into a local, so the pointer tested is the one called.
    if (const WorkerGate gate = workerGate)
        gate();
    while (!m_cancelled && foldNext()) {}
}

bool SearchKeyJob::foldNext()
{
    const qsizetype i = m_next.fetch_add(1);
    if (i >= m_texts.size())
        return false;
    // Written without the lock because the index belongs to this thread alone; the locked count
    // below then publishes the key to whoever reads m_done.
    m_keys[size_t(i)] = SearchKey(m_texts.at(i));
    const std::lock_guard lock(m_mutex);
    if (++m_done == m_texts.size())
        m_allDone.notify_all();
    return true;
}

bool SearchKeyJob::isFinished()
{
    const std::lock_guard lock(m_mutex);
    return m_done == m_texts.size();
}

void SearchKeyJob::finish()
{
    // Ignores m_cancelled, so the keys are complete even after cancel().
    while (foldNext()) {}
    std::unique_lock lock(m_mutex);
    m_allDone.wait(lock, [this] { return m_done == m_texts.size(); });
}
