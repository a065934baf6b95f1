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
    // The thread's references to the run go back to this thread in every case, answered or
    // abandoned: the snapshot's texts are shared with the store's, and their last reference is
    // never dropped on the search thread.
    m_thread.start([this, run]() mutable {
        SearchIndex::FirstRows first;
        if (m_firstRows)
            first = [this, weak = std::weak_ptr<Run>(run)](const QList<int> &rows) {
                if (std::shared_ptr<Run> held = weak.lock())
                    post(std::move(held), m_firstRows, rows);
            };
        std::optional<QList<int>> rows =
            SearchIndex::search(run->snapshot, run->cancelled, m_firstCount, first);
        if (!rows) {
            QMetaObject::invokeMethod(
                this, [dropped = std::move(run)] {}, Qt::QueuedConnection);
            return;
        }
        QStringList paths = SearchIndex::pathsAt(run->snapshot.notes, *rows);
        QMetaObject::invokeMethod(
            this,
            [this, answered = std::move(run), found = std::move(*rows), named = std::move(paths)] {
            finished(answered, found, named);
            },
            Qt::QueuedConnection);
    });
}

void BackgroundSearch::post(std::shared_ptr<Run> run, const Answer &answer, QList<int> rows)
{
    QStringList paths = SearchIndex::pathsAt(run->snapshot.notes, rows);
    QMetaObject::invokeMethod(
        this,
        [run = std::move(run), &answer, this, found = std::move(rows), named = std::move(paths)] {
        if (run == m_running)
            answer(run->snapshot, found, named);
        },
        Qt::QueuedConnection);
}

void BackgroundSearch::finished(const std::shared_ptr<Run> &run, const QList<int> &rows,
                                const QStringList &paths)
{
    if (run != m_running)
        return; // a newer search is under way
    m_running.reset();
    m_answer(run->snapshot, rows, paths);
}
