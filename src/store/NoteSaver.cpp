// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteSaver.h"

#include "store/NoteFolder.h"
#include "store/RecoveryFiles.h"

#include <QTimer>

namespace {

constexpr int saveDelayMs = 400;

} // namespace

NoteSaver::NoteSaver(NoteFolder &folder, Notes &notes, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_notes(notes)
{
    connect(&m_saves, &SaveQueue::finished, this, &NoteSaver::backgroundSaveDone);
}

NoteSaver::~NoteSaver() = default;

void NoteSaver::schedule(const QString &path)
{
    QTimer *&timer = m_pending[path];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(saveDelayMs);
        connect(timer, &QTimer::timeout, this, [this, path] { saveInBackground(path); });
    }
    timer->start(); // restarting cancels the earlier schedule
}

void NoteSaver::cancel(const QString &path)
{
    if (QTimer *timer = m_pending.take(path)) {
        timer->stop();
        timer->deleteLater(); // may be the timer whose timeout is running now
    }
}

void NoteSaver::forget(const QString &path)
{
    cancel(path);
    m_again.remove(path);
    m_unsaved.remove(path);
    m_recovered.remove(path); // a recovery file stays where it is
    m_folder.forget(path);
}

void NoteSaver::dropAll()
{
    const QStringList pending = m_pending.keys();
    for (const QString &path : pending)
        cancel(path);
    m_again.clear();
    m_unsaved.clear();
}

bool NoteSaver::dropSave(const QString &path)
{
    const bool wasUnsaved = m_unsaved.remove(path);
    cancel(path);
    m_again.remove(path);
    return wasUnsaved;
}

int NoteSaver::pendingCount() const
{
    int count = int(m_pending.size());
    const QStringList saving = m_saves.paths();
    for (const QString &path : saving)
        count += m_pending.contains(path) ? 0 : 1;
    return count;
}

void NoteSaver::flush()
{
    QStringList paths = m_pending.keys();
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        if (!m_pending.contains(it.key()))
            paths.append(it.key());
    }
    const QStringList saving = m_saves.paths();
    for (const QString &path : saving) {
        if (!paths.contains(path))
            paths.append(path);
    }
    for (const QString &path : std::as_const(paths))
        commit(path);
}

bool NoteSaver::retryFailed()
{
    const QStringList failed = m_unsaved.keys();
    bool started = false;
    for (const QString &path : failed) {
        if (isWaiting(path))
            continue;
        saveInBackground(path);
        started = true;
    }
    return started;
}

std::optional<NoteSave::Request> NoteSaver::request(const QString &path)
{
    const Note *note = m_notes.latest(path);
    if (!note) {
        m_unsaved.remove(path);
        m_recovered.remove(path);
        return std::nullopt;
    }
    m_folder.prepare();
    // Shared, not copied: the next keystroke copies the text once, if it comes before the save
    // is done.
    return NoteSave::Request{
        path, note->text, note->diskText, note->diskModified, m_folder.stampOf(path), m_keeper};
}

void NoteSaver::saveInBackground(const QString &path)
{
    cancel(path);
    if (m_saves.busy(path)) {
        m_again.insert(path); // after the one under way, with what the note holds then
        return;
    }
    if (const std::optional<NoteSave::Request> now = request(path))
        m_saves.start(*now);
}

void NoteSaver::backgroundSaveDone(const NoteSave::Outcome &outcome)
{
    const QString path = outcome.request.path;
    apply(outcome);
    if (m_again.remove(path))
        saveInBackground(path);
}

void NoteSaver::settle(const QString &path)
{
    // A save asked for while this one was under way waits for its timer again: the caller
    // decides whether it still happens.
    const bool again = m_again.remove(path);
    if (const std::optional<NoteSave::Outcome> outcome = m_saves.wait(path))
        apply(*outcome);
    if (again && m_notes.latest(path) && !m_pending.contains(path))
        m_notes.changedAgain(path);
}

void NoteSaver::settleAll()
{
    const QStringList saving = m_saves.paths();
    for (const QString &path : saving)
        settle(path);
}

void NoteSaver::commit(const QString &path)
{
    const bool again = m_again.remove(path);
    const bool asked = again || m_pending.contains(path);
    cancel(path);
    if (const std::optional<NoteSave::Outcome> outcome = m_saves.wait(path)) {
        apply(*outcome);
        // That save held the latest text, unless typing or a failure came after it.
        if (!asked && !m_pending.contains(path) && !m_unsaved.contains(path))
            return;
        cancel(path);
    }
    if (const std::optional<NoteSave::Request> now = request(path))
        apply(NoteSave::run(*now));
}

void NoteSaver::apply(const NoteSave::Outcome &outcome)
{
    using Kind = NoteSave::Outcome::Kind;
    const QString &path = outcome.request.path;
    switch (outcome.kind) {
    case Kind::Failed:
        if (outcome.forgetStamp)
            m_folder.forget(path);
        break;
    case Kind::Written:
        m_folder.remember(path, outcome.written);
        break;
    case Kind::Conflict:
        if (m_notes.latest(path)) {
            // Nothing readable to show: no version is remembered, so every later save compares
            // again and never overwrites the unreadable file.
            if (outcome.current)
                m_folder.remember(path, outcome.disk);
            else
                m_folder.forget(path);
        }
        if (outcome.copyStamp)
            m_folder.remember(outcome.copy, *outcome.copyStamp);
        break;
    }
    m_notes.saved(outcome);
}

void NoteSaver::hold(const QString &path, const QString &error)
{
    // A recovery file left from before the note was last unsaved holds text dropped since (a
    // reload): it stays as it is, and this text gets a file of its own.
    if (!m_unsaved.contains(path))
        m_recovered.remove(path);
    m_unsaved.insert(path, error);
}

void NoteSaver::release(const QString &path)
{
    const bool wasUnsaved = m_unsaved.remove(path);
    const std::optional<Recovered> recovered =
        m_recovered.contains(path) ? std::optional(m_recovered.take(path)) : std::nullopt;
    if (wasUnsaved && recovered)
        RecoveryFiles::discard(recovered->file);
}

bool NoteSaver::keepAside(const QString &path)
{
    const Note *unsaved = m_notes.latest(path);
    if (!unsaved)
        return true; // gone
    const auto kept = m_recovered.constFind(path);
    const bool hasFile = kept != m_recovered.cend();
    if ((hasFile && kept->text == unsaved->text) || (!hasFile && unsaved->text.isEmpty()))
        return true; // kept already, or nothing to lose
    QString file;
    QString error;
    if (!RecoveryFiles::keep(path, unsaved->text, hasFile ? kept->file : QString(), &file, &error))
        return false;
    m_recovered.insert(path, Recovered{file, unsaved->text});
    return true;
}

bool NoteSaver::keepAll()
{
    bool allKept = true;
    const QStringList paths = m_unsaved.keys();
    for (const QString &path : paths)
        allKept = keepAside(path) && allKept;
    return allKept;
}

void NoteSaver::movedToCopy(const QString &path, const QString &copy, bool copyOnDisk,
                            bool wasUnsaved)
{
    const bool copyKept = copyOnDisk || keepAside(copy);
    if (const auto recovered = m_recovered.constFind(path); recovered != m_recovered.cend()) {
        if (wasUnsaved && copyKept)
            RecoveryFiles::discard(recovered->file);
        m_recovered.erase(recovered);
    }
}
