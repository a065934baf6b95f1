// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Note.h"
#include "store/NoteSave.h"
#include "store/SaveQueue.h"
#include "store/VersionKeeper.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class NoteFolder;
class QTimer;

// The saves of the notes: the timer of each note typed in, the saves under way on the worker
// thread, the texts that are not on disk (a failed save) and the recovery files holding them.
// It hands the folder the version of every file a save wrote or found, and each outcome to the
// owner of the notes, which applies it to its list; it never changes the list itself.
class NoteSaver : public QObject {
    Q_OBJECT

public:
    // What the saver needs of the owner of the notes. Called on the owner's thread.
    class Notes {
    public:
        // The note as it is now (with text the editor still held), or null when it is gone.
        virtual const Note *latest(const QString &path) = 0;
        // A save is done, its files and versions taken care of: the owner applies it.
        virtual void saved(const NoteSave::Outcome &outcome) = 0;
        // A save asked for while another was under way counts as a new change of the note.
        virtual void changedAgain(const QString &path) = 0;

    protected:
        ~Notes() = default;
    };

    NoteSaver(NoteFolder &folder, Notes &notes, QObject *parent = nullptr);
    ~NoteSaver() override;

    // Told of every version a save replaces from now on.
    void setVersionKeeper(std::shared_ptr<VersionKeeper> keeper) { m_keeper = std::move(keeper); }
    // The one it was told of, or null.
    VersionKeeper *versionKeeper() const { return m_keeper.get(); }

    // Saves the note 0.4 s after the last call for it, in the background.
    void schedule(const QString &path);
    // A change waiting for its timer is dropped.
    void cancel(const QString &path);
    // Everything known of the note goes (its recovery file stays where it is).
    void forget(const QString &path);
    // Every waiting change and every failed save is dropped: the notes are loaded anew.
    void dropAll();

    // Writes every pending change now, and tries again every note whose last save failed. A
    // save under way is waited for first: everything is on disk (or reported) on return.
    void flush();
    // Saves again, in the background, every note whose last save failed (and that is not
    // waiting or being saved already). False when there was none.
    bool retryFailed();
    // The outcome of the save of path under way, applied now.
    void settle(const QString &path);
    void settleAll();

    // Number of notes whose save is waiting for its timer or under way.
    int pendingCount() const;
    // Whether the note's save is waiting for its timer or under way.
    bool isWaiting(const QString &path) const
    {
        return m_pending.contains(path) || m_saves.busy(path);
    }
    bool hasFailedSave() const { return !m_unsaved.isEmpty(); }
    bool isUnsaved(const QString &path) const { return m_unsaved.contains(path); }
    // Why one of the failed saves failed (the system's words), or none.
    std::optional<QString> saveFailure() const
    {
        return m_unsaved.isEmpty() ? std::nullopt : std::optional(*m_unsaved.cbegin());
    }
    bool hasUnsavedText() const
    {
        return !m_pending.isEmpty() || !m_unsaved.isEmpty() || !m_saves.isEmpty();
    }

    // The note's text is in memory only, for that reason; flush tries again.
    void hold(const QString &path, const QString &error);
    // The note's text is on disk: its recovery file goes.
    void release(const QString &path);
    // Puts the note's text into its recovery file unless it is there already. False when no
    // recovery folder took it.
    bool keepAside(const QString &path);
    // keepAside for every note whose text is in memory only. False when some text could not be
    // kept anywhere.
    [[nodiscard]] bool keepAll();
    // A waiting change, a save asked for again and a failed save of the note are dropped (its
    // recovery file stays). Whether its last save had failed.
    bool dropSave(const QString &path);
    // The note's text went on in copy: once copy is on disk or kept, the recovery file of the
    // note, which holds nothing the copy lacks, goes when the note's save had failed.
    void movedToCopy(const QString &path, const QString &copy, bool copyOnDisk, bool wasUnsaved);

private:
    std::optional<NoteSave::Request> request(const QString &path);
    void saveInBackground(const QString &path);
    void backgroundSaveDone(const NoteSave::Outcome &outcome);
    void commit(const QString &path);
    void apply(const NoteSave::Outcome &outcome);

    NoteFolder &m_folder;
    Notes &m_notes;
    std::shared_ptr<VersionKeeper> m_keeper;
    QHash<QString, QTimer *> m_pending;
    // Saves under way on the worker thread, and the notes whose timer fired meanwhile (saved
    // again once the save under way is applied).
    SaveQueue m_saves;
    QSet<QString> m_again;
    // path -> why its last save failed: text held in memory only.
    QHash<QString, QString> m_unsaved;
    // path -> the recovery file holding the text of an unsaved note, and that text. Left over
    // for a note no longer unsaved when its text was dropped (a reload): that file stays.
    struct Recovered {
        QString file;
        QString text;
    };
    QHash<QString, Recovered> m_recovered;
};
