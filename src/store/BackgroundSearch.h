// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/SearchIndex.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// Runs searches on a thread of its own, one at a time, so that typing in the search field never
// waits for a scan of every note. A new search abandons the one under way: only the latest is
// answered, on the thread that asked, with the rows and the paths of their notes (gathered on the
// search's thread too). When the answer has at least `firstCount` rows, their first `firstCount`
// are told (firstRows) as soon as they are found, before the full answer.
class BackgroundSearch : public QObject {
public:
    using Answer = std::function<void(const SearchIndex::Snapshot &, const QList<int> &rows,
                                      const QStringList &paths)>;

    BackgroundSearch(Answer answer, qsizetype firstCount = 0, Answer firstRows = {},
                     QObject *parent = nullptr);
    // Abandons the search under way and waits for its thread: nothing is answered afterwards.
    ~BackgroundSearch() override;

    void start(SearchIndex::Snapshot snapshot);
    // Abandons the search under way: it is never answered.
    void cancel();
    // Whether a search was started and not answered yet.
    bool isBusy() const { return m_running != nullptr; }

private:
    struct Run {
        explicit Run(SearchIndex::Snapshot taken)
            : snapshot(std::move(taken))
        {
        }
        const SearchIndex::Snapshot snapshot;
        std::atomic<bool> cancelled{false};
    };
    void finished(const std::shared_ptr<Run> &run, const QList<int> &rows,
                  const QStringList &paths);
    // Tells `answer` the rows from the search's thread, unless run is no longer the latest then.
    void post(std::shared_ptr<Run> run, const Answer &answer, QList<int> rows);

    Answer m_answer;
    qsizetype m_firstCount = 0;
    Answer m_firstRows;
    QThreadPool m_thread;
    std::shared_ptr<Run> m_running;
};
