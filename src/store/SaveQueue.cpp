// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SaveQueue.h"

#include <condition_variable>
#include <mutex>

struct SaveQueue::Job {
    NoteSave::Request request;
    // Standard ones, which thread checkers see through (Qt's own are not instrumented).
    std::mutex lock;
    std::condition_variable done;
    std::optional<NoteSave::Outcome> outcome; // set once, under lock
};

SaveQueue::SaveQueue(QObject *parent)
    : QObject(parent)
{
    // One thread: saves of the same folder stay in order, and a second one never races the
    // first for a conflict name.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

SaveQueue::~SaveQueue()
{
    m_pool.waitForDone();
}

void SaveQueue::start(const NoteSave::Request &request)
{
    Q_ASSERT(!busy(request.path));
    auto job = std::make_shared<Job>();
    job->request = request;
    m_jobs.insert(request.path, job);
    m_pool.start([this, job] {
        NoteSave::Outcome outcome = NoteSave::run(job->request);
        {
            const std::lock_guard locker(job->lock);
            job->outcome = std::move(outcome);
        }
        job->done.notify_all();
        // Posted to this object: dropped with it should it be gone by then.
        QMetaObject::invokeMethod(
            this, [this, job] { deliver(job); }, Qt::QueuedConnection);
    });
}

std::optional<NoteSave::Outcome> SaveQueue::wait(const QString &path)
{
    const std::shared_ptr<Job> job = m_jobs.take(path);
    if (!job)
        return std::nullopt;
    std::unique_lock locker(job->lock);
    job->done.wait(locker, [&] { return job->outcome.has_value(); });
    return job->outcome;
}

void SaveQueue::deliver(const std::shared_ptr<Job> &job)
{
    // Already taken by wait(), or a later save of the same note by now.
    const auto it = m_jobs.constFind(job->request.path);
    if (it == m_jobs.cend() || *it != job)
        return;
    m_jobs.erase(it);
    NoteSave::Outcome outcome;
    {
        const std::lock_guard locker(job->lock);
        outcome = *job->outcome;
    }
    emit finished(outcome);
}
