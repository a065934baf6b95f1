// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/SearchKey.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// Folds a snapshot of note texts into search keys on a worker thread. Every text is folded once,
// by whichever thread claims it first: the worker, a search that reaches the text before the
// worker did (keyOf), or the threads of a caller that needs every key now (finish). The worker
// starts from the last text, searches mostly from the first (the newest notes lead the list), so
// they meet once.
class SearchKeyJob {
public:
    // Runs on the worker before it folds anything; lets tests hold the worker back.
    using WorkerGate = void (*)();
    static void setWorkerGate(WorkerGate gate);

    // Starts folding texts on the shared thread pool.
    static std::shared_ptr<SearchKeyJob> start(QList<QString> texts);

    explicit SearchKeyJob(QList<QString> texts);

    qsizetype size() const { return m_texts.size(); }
    bool isFinished() const { return m_done.load(std::memory_order_acquire) == m_texts.size(); }
    // Folds what is left on this thread and helpers, then waits for the texts others took.
    void finish();
    // The worker takes no further text; the keys are not wanted any more.
    void cancel() { m_cancelled = true; }
    // The key of text i if it is folded already, else nullptr; any time, on any thread.
    const SearchKey *keyIfFolded(qsizetype i) const
    {
        return m_state[size_t(i)].load(std::memory_order_acquire) == Folded ? &m_keys[size_t(i)]
                                                                            : nullptr;
    }
    // The key of text i, folded here when nobody has taken it yet, else waited for; any time,
    // on any thread. `folded` counts the texts this call folded; the caller hands the count over
    // with countFolded() (once for many calls: the count is shared by every thread).
    const SearchKey &keyOf(qsizetype i, qsizetype &folded);
    void countFolded(qsizetype folded);
    // How many texts the worker itself folded (for tests).
    qsizetype foldedByWorker() const { return m_byWorker.load(std::memory_order_acquire); }

private:
    enum State : int { Free, Folding, Folded };

    void runOnWorker();
    // Folds text i if nobody has claimed it; whether this thread did.
    bool claimAndFold(qsizetype i);
    // Folds the next text nobody has taken, from the first on, until none is left.
    void foldForward();

    const QList<QString> m_texts;
    std::vector<SearchKey> m_keys;
    std::unique_ptr<std::atomic<int>[]> m_state; // per text, a State
    std::atomic<qsizetype> m_next{0};            // where finish()'s threads look next
    std::atomic<qsizetype> m_done{0};            // texts folded
    std::atomic<qsizetype> m_byWorker{0};
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_allDone;
};
