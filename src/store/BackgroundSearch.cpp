// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/BackgroundSearch.h"

#include <utility>

BackgroundSearch::BackgroundSearch(Answer answer, qsizetype firstCount, Answer firstRows,
                                   QObject *parent)
    : QObject(parent)
    , m_answer(std::move(answer))
    , m_firstCount(firstCount)
    , m_firstRows(std::move(firstRows))
{
    m_thread.setMaxThreadCount(1); // searches queue behind the one being abandoned
    m_thread.setExpiryTimeout(-1);
}

BackgroundSearch::~BackgroundSearch()
{
    cancel();
    // Once the thread is done, nothing can post to this object any more; what it posted before
    // goes with the object.
    m_thread.waitForDone();
}

void BackgroundSearch::cancel()
{
    if (m_running)
        m_running->cancelled = true;
    m_running.reset();
}

void BackgroundSearch::start(SearchIndex::Snapshot snapshot)
{
    cancel();
    auto run = std::make_shared<Run>(std::move(snapshot));
    m_running = run;
    m_thread.start([this, run] {
        SearchIndex::FirstRows first;
        if (m_firstRows)
            first = [this, run](const QList<int> &rows) { post(run, m_firstRows, rows); };
        std::optional<QList<int>> rows =
            SearchIndex::search(run->snapshot, run->cancelled, m_firstCount, first);
        if (!rows)
            return;
        QMetaObject::invokeMethod(
            this, [this, run, found = std::move(*rows)] { finished(run, found); },
            Qt::QueuedConnection);
    });
}

void BackgroundSearch::post(const std::shared_ptr<Run> &run, const Answer &answer, QList<int> rows)
{
    QMetaObject::invokeMethod(
        this,
        [run, &answer, this, found = std::move(rows)] {
        if (run == m_running)
            answer(run->snapshot, found);
        },
        Qt::QueuedConnection);
}

void BackgroundSearch::finished(const std::shared_ptr<Run> &run, const QList<int> &rows)
{
    if (run != m_running)
        return; // a newer search is under way
    m_running.reset();
    m_answer(run->snapshot, rows);
}
