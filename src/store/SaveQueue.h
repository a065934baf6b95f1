// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/NoteSave.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>

// Runs note saves on one worker thread, in the order they were started, and hands each outcome
// back on the thread that owns the queue. At most one save per note is under way; the owner
// starts the next one of a note only after the last one's outcome.
class SaveQueue : public QObject {
    Q_OBJECT

public:
    explicit SaveQueue(QObject *parent = nullptr);
    // Waits for the save under way; its outcome is dropped (the file is written all the same).
    ~SaveQueue() override;

    // Starts saving; the note must have no save under way.
    void start(const NoteSave::Request &request);
    [[nodiscard]] bool busy(const QString &path) const { return m_jobs.contains(path); }
    [[nodiscard]] bool isEmpty() const { return m_jobs.isEmpty(); }
    [[nodiscard]] QStringList paths() const { return m_jobs.keys(); }
    // Blocks until the save of path under way is done and returns its outcome, which is then
    // not delivered by finished(). None when no save of path is under way.
    [[nodiscard]] std::optional<NoteSave::Outcome> wait(const QString &path);

signals:
    // A save started here is done (delivered through the owner's event loop).
    void finished(const NoteSave::Outcome &outcome);

private:
    struct Job;
    void deliver(const std::shared_ptr<Job> &job);

    QThreadPool m_pool;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
};
