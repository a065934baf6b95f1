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

// Folds a snapshot of note texts into search keys on a worker thread. A search that needs the
// keys before the worker is done folds alongside it, on as many threads as there are cores:
// each takes the next text nobody has taken, so the caller waits at most for the texts already
// being folded elsewhere, never for a queue.
class SearchKeyJob {
public:
    // Runs on the worker before it folds anything; lets tests hold the worker back.
    using WorkerGate = void (*)();
    static void setWorkerGate(WorkerGate gate);

    // Starts folding texts on the shared thread pool.
    static std::shared_ptr<SearchKeyJob> start(QList<QString> texts);

    explicit SearchKeyJob(QList<QString> texts);

    qsizetype size() const { return m_texts.size(); }
    bool isFinished();
    // Folds what is left on this thread and helpers, then waits for the texts the worker took.
    void finish();
    // The worker takes no further text; the keys are not wanted any more.
    void cancel() { m_cancelled = true; }
    // The keys, in the order of the texts; only after finish() or once isFinished().
    std::vector<SearchKey> &keys() { return m_keys; }
    // The key of text i if it is folded already, else nullptr; any time, on any thread.
    const SearchKey *keyIfFolded(qsizetype i) const
    {
        return m_folded[size_t(i)].load(std::memory_order_acquire) ? &m_keys[size_t(i)] : nullptr;
    }

private:
    void runOnWorker();
    // Folds the next text nobody has taken until none is left (or, on the worker, until
    // cancelled).
    void foldWhileLeft(bool untilCancelled);

    const QList<QString> m_texts;
    std::vector<SearchKey> m_keys;
    std::unique_ptr<std::atomic<bool>[]> m_folded; // per text: its key is written
    std::atomic<qsizetype> m_next{0};
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_allDone;
    qsizetype m_done = 0;
};
