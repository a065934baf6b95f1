// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Note.h"
#include "store/NoteFiles.h"
#include "store/NoteFolder.h"
#include "store/NoteIndexKeeper.h"
#include "store/NoteSave.h"
#include "store/NoteSaver.h"
#include "store/PathPositions.h"
#include "store/PendingBodies.h"
#include "store/SearchIndex.h"
#include "store/StoreMessage.h"
#include "store/TypedText.h"
#include "store/VersionKeeper.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

class BackgroundSearch;

// The single owner of the notes: every note of one flat folder in memory, the selection and one
// line of feedback for the views. It is the only code that reads or writes note files. Views
// observe the signals; every operation runs on the main thread.
class NoteStore : public QObject, private NoteSaver::Notes {
    Q_OBJECT

public:
    // Loads the notes of folder (see NoteSettings::chosenFolder for the one the app opens).
    explicit NoteStore(const QString &folder, QObject *parent = nullptr);
    // Later: the first reload() loads, so that a watch of the folder can be set up before it.
    enum class Load { Now, Later };
    NoteStore(const QString &folder, Load load, QObject *parent = nullptr);
    ~NoteStore() override;

    const QList<Note> &notes() const
    {
        takeTyped();
        return m_notes;
    }
    const std::optional<QString> &selectedID() const { return m_selectedID; }
    const std::optional<QString> &message() const { return m_message.text(); }
    // Whether `copy` is the conflict copy that the latest save made of `original` (the user's
    // text moved there), until the selection is next changed from outside.
    bool isConflictCopyOf(const QString &copy, const QString &original) const
    {
        return m_left.conflict && m_left.conflict->first == copy &&
               m_left.conflict->second == original;
    }
    // The notes folder in use, standardised (standardFolder): the one listed, watched and
    // written, even when the spelling it was given named a component that does not exist.
    const QString &folder() const { return m_folder.path(); }
    // Whether the last load found the chosen folder missing (a drive not mounted, a sync client
    // that has not made it yet): no notes are shown and nothing is written until it appears.
    bool folderMissing() const { return m_folder.missing(); }
    // Note files of the folder that could not be read at the last load, in listing order.
    const QStringList &unreadable() const { return m_folder.unreadable(); }
    // Unreadable note files whose names are not valid UTF-8, as paths in bytes.
    const QList<QByteArray> &undecodable() const { return m_folder.undecodable(); }

    // The number of notes (notes().size(), without taking typed text over).
    qsizetype count() const { return m_notes.size(); }
    // Position of the first note with that path in notes(), or -1. Constant time.
    int indexOf(const QString &path) const;
    // That note, or none; valid until the next change of notes.
    const Note *note(const QString &path) const;

    void setSelectedID(const std::optional<QString> &id);
    void clearMessage();

    // The folder rules (see NoteFolder).
    static bool isSafeFolder(const QString &path) { return NoteFolder::isSafeFolder(path); }
    static QString standardFolder(const QString &path) { return NoteFolder::standardFolder(path); }
    static QString defaultFolder() { return NoteFolder::defaultFolder(); }

    enum class Reload {
        Always,    // the notes are replaced and sorted again
        IfChanged, // nothing happens when every file is as the store last saw it
    };
    // Replaces the notes with what the folder holds now and announces new unreadable files.
    void reload(Reload when = Reload::Always);
    // The app's first load, reload() but for the notes whose file is still in the very version
    // the note index saw: those are listed from the index (title, preview, date) and their
    // bodies read in the background, newest first, while the rest are read at once. Until its
    // body is read a note's text is the start of it the index keeps: its row and place are
    // right and a search match in it is a true one (the last search is answered again as the
    // bodies come in). note() reads a note's body first, and so do typing, a save, a delete and
    // a move; a reload finishes reading first. The index is kept up to date from then on.
    void loadStartingFromIndex();
    // Whether some note's body is still being read (readingChanged says when that changes).
    bool reading() const { return !m_bodies.isEmpty(); }
    // Reads every body still being read, now.
    void finishReading();
    // Writes the note index now (at quit), from the texts known to be on disk; nothing unless
    // loadStartingFromIndex loaded the notes, nor while the index is up to date.
    void saveIndex();
    // reload(), unless some note holds text that is not on disk yet (pending or failed save).
    void refreshFromDisk(Reload when = Reload::Always);
    // refreshFromDisk() for a caller that knows no note file changed since the last scan (a
    // watch of the folder that saw nothing): notes edited or made since the last scan are put
    // in the order a scan would give without listing the folder again.
    void refreshUnchangedFolder();
    // refreshFromDisk(when) for a caller that knows every entry of the folder that can have
    // changed since the last scan (a watch of the folder names them): only those entries are
    // looked at, with the outcome the scan would have. Scans instead when the names cannot tell
    // (no scan of this folder yet, the folder missing, notes the names and the last scan do not
    // account for). False when declined because some note holds text that is not on disk.
    bool refreshNames(const std::set<std::string> &names, Reload when = Reload::IfChanged);
    // Scans of the folder so far (each reload lists it once).
    quint64 scanCount() const { return m_folder.scanCount(); }
    // Whether the last scan found a note reached through a symbolic or further hard link.
    bool lastScanSawLinks() const { return m_folder.sawLinks(); }

    // A new file named after the current time, listed at the top and selected. The note is
    // listed even when the file could not be written (that is reported and retried by flush).
    // None, with a message, while the chosen folder is missing: nothing is written anywhere.
    // Keep::OnceTyped: a note made empty by the new-note command, which goes again when it is
    // left empty (see dropUntouchedNew).
    enum class Keep { Always, OnceTyped };
    std::optional<Note> create(const QString &text = {}, Keep keep = Keep::Always);
    // The empty note last made with Keep::OnceTyped goes (file and all) unless the user typed
    // in it, it is not empty on disk or another program wrote it meanwhile. Called when the
    // notes view closes; choosing another note and making another new note do it too.
    void dropUntouchedNew();
    // Takes the editor's text into memory; the file is written 0.4 s after the last change, on
    // a worker thread (the outcome is applied here, see saveFinished).
    void update(const QString &path, const QString &text);
    // The same as update() for one keystroke, except that the text stays with the editor (in
    // typing) until the store needs it: a save, a search, a reload, a change of notes or
    // selection, flush, quit. Reading the notes takes it over first, so every reader sees the
    // latest text; a keystroke in a long note copies nothing. The editor calls takeTyped()
    // before typing goes.
    void typed(const QString &path, const TypedText &typing);
    // Puts the typed text into its note and lets go of the editor's (see m_typed). Const:
    // the typed text already is the note's text, only held elsewhere.
    void takeTyped() const;
    // What the list row of note i shows, without taking typed text over: the row follows
    // typing at the cost of the note's first lines only.
    struct Row {
        QString path;
        QString title;   // Note::title()
        QString preview; // Note::preview()
        QDateTime modified;
    };
    Row row(int i) const;
    // Writes every pending change now, and tries again every note whose last save failed. A
    // save under way is waited for first: everything is on disk (or reported) on return.
    void flush();

    // Told of every version of a note that leaves the disk from now on (none: nobody is).
    void setVersionKeeper(std::shared_ptr<VersionKeeper> keeper)
    {
        m_saver.setVersionKeeper(std::move(keeper));
    }

    // Moves the note file to the trash and drops the note; a pending change is dropped.
    void deleteNote(const QString &path);
    // Moves every note (and every unreadable note) into folder, all or nothing. True on success
    // or when folder already is the notes folder; otherwise false, and error gets the text that
    // explains why not. Remembering the new folder for the next start is the caller's business.
    [[nodiscard]] bool moveAll(const QString &to, QString *error);

    // At quit: flush(), then every text that still could not be saved is in a file named after
    // its note in the recovery folder, and the next start says where. False when some text could
    // not be kept anywhere (the message says why). A save that fails puts the text there at
    // once, and a later save that succeeds takes it away again.
    [[nodiscard]] bool keepUnsavedText();
    // $XDG_STATE_HOME/quillon/recovered (~/.local/state/… when unset).
    static QString recoveryFolder();

    // The notes whose text contains the query, ignoring case and Vietnamese diacritics, in list
    // order. Blank queries give every note.
    QList<Note> filtered(const QString &query) const;
    // The positions in notes() of filtered(query), ascending.
    QList<int> filteredRows(const QString &query) const;
    // Whether the note at position i of notes() is one of filtered(query). Looks at that note
    // only, so that typing in one note with a search active costs nothing for the others.
    bool matches(int i, const QString &query) const;
    // Answers with searchFinished(query, rows, paths), rows as filteredRows(query) gives them
    // when the answer comes. A search that reads little (under the inline limit, with no background
    // folding to wait for) is answered before this returns; a larger one from another thread, so
    // that the caller never waits for a scan of every note. Only the latest request is answered,
    // and one that the notes changed under is searched again. An answer from another thread is
    // led by searchFirstRows with its first rows (a screenful) once they are found, when it has
    // that many.
    void requestSearch(const QString &query);
    // How many rows searchFirstRows gives: more than a list shows at once.
    static constexpr qsizetype firstRowsCount = 64;
    // The bytes of text below which requestSearch answers at once (1 MiB; tests lower it).
    static void setInlineSearchLimit(qsizetype bytes);
    const SearchIndex &searchIndex() const
    {
        takeTyped();
        return m_search;
    }

    // Saves again, in the background, every note whose last save failed (and that is not
    // waiting or being saved already): for a caller that sees the folder may be writable again.
    // False when there was none.
    bool retryFailedSaves();
    // Whether some note's last save failed: its text is in memory (and the recovery folder)
    // only. saveFinished and notesChanged tell when this may have changed.
    bool hasFailedSave() const { return m_saver.hasFailedSave(); }
    // Why one of them failed (the system's words), or none.
    std::optional<QString> saveFailure() const { return m_saver.saveFailure(); }

    // Number of notes whose save is waiting for its timer or under way.
    int pendingCount() const { return m_saver.pendingCount(); }
    // Whether some note holds text that is not on disk (or not known to be there yet).
    bool hasUnsavedText() const { return m_saver.hasUnsavedText(); }

signals:
    void notesChanged();
    void selectedIDChanged();
    void messageChanged();
    // One existing note's text and modified time changed in place (typing); no structural change.
    void noteChanged(const QString &path);
    // A save of that note is done and applied (written, failed and kept, or a conflict copy).
    void saveFinished(const QString &path);
    // The answer to requestSearch(query): positions in notes(), ascending, and the paths of the
    // notes there, which name them also once the list has changed.
    void searchFinished(const QString &query, const QList<int> &rows, const QStringList &paths);
    // The first rows of the answer to requestSearch(query), ahead of searchFinished: the rows
    // it will start with, as it names them.
    void searchFirstRows(const QString &query, const QList<int> &rows, const QStringList &paths);
    // A refresh changed one note (its text and time, from the disk) and moved it from position
    // `from` to `to` of notes(), every other note as it was; notesChanged follows at once.
    void noteMoved(const QString &path, int from, int to);
    // reading() changed.
    void readingChanged();

private:
    void report(const QString &text);
    void report(StoreMessage::While condition, const QString &text);
    void withdraw(StoreMessage::While condition);
    void assignSelection(const std::optional<QString> &id);
    void replaceNotes(QList<Note> notes);
    // The notes as a load found them, sorted; says so when the selected note is no longer there.
    void replaceLoaded(QList<Note> loaded);
    void insertAtTop(const Note &note);
    void rebuildIndex();
    // Puts the note a refresh changed in its place in the order a load gives (replaceLoaded for
    // one note).
    void replaceOne(Note note);
    int placeOf(const Note &note, int from) const;
    bool discardUntouchedNew();
    void changedByTyping(int index);
    // What the saver asks of the list.
    const Note *latest(const QString &path) override;
    void saved(const NoteSave::Outcome &outcome) override;
    void changedAgain(const QString &path) override;
    void applyConflict(const NoteSave::Outcome &outcome);
    void showVersionFromElsewhere(int index, const NoteSave::Outcome &outcome);
    void announceRecovered();
    void failSave(const QString &path, const QString &error);
    bool moveAllTo(const QString &to, QString *error);
    VersionKeeper *keeper() const { return m_saver.versionKeeper(); }
    NoteFolder::Held held() const { return {m_notes, m_index, &m_edited}; }
    NoteFolder::Quiet quietFor(Reload when) const;
    void takeListing(NoteFolder::Listing listing, bool wasMissing);
    void noteFolderPresence(bool wasMissing);
    void selectFirstIfNone();
    void search(const QString &query);
    void bodiesLanded(PendingBodies::Batch batch);
    void bodiesTaken(bool wasReading, const QStringList &changed);
    bool takeBody(const PendingBodies::Body &body, QStringList &changed);
    void readBody(const QString &path);
    std::optional<NoteIndexKeeper::Contents> indexContents() const;
    // The search index's generation went from `before` to its current one only by texts that
    // grew from their start to the whole (a body read) or were kept.
    void textsKept(quint64 before);
    void searchAnswered(const SearchIndex::Snapshot &snapshot, const QList<int> &rows,
                        const QStringList &paths);
    void answerSearch(const QString &query, const QList<int> &rows, const QStringList &paths);
    void firstRowsFound(const SearchIndex::Snapshot &snapshot, const QList<int> &rows,
                        const QStringList &paths);
    void announceUnreadable();
    // Newest first, equal times in listing (path) order: the order a load gives.
    static QList<Note> sortedAsLoaded(QList<Note> notes);

    // Mutable for the typed note only (see m_typed).
    mutable QList<Note> m_notes;
    std::optional<QString> m_selectedID;
    StoreMessage m_message;
    // What the last commands left for the user's next move to settle.
    struct Left {
        // The empty note made for the new-note command, until typed in or dropped.
        std::optional<QString> untouchedNew;
        // The conflict copy the latest save moved the user's text to, and its original.
        std::optional<std::pair<QString, QString>> conflict;
        // Typed in: the note is kept even if emptied again.
        void typedIn(const QString &path)
        {
            if (untouchedNew == path)
                untouchedNew.reset();
        }
    };
    Left m_left;
    bool m_movingAll = false; // moveAll is under way: its loads drop every name on purpose
    NoteFolder m_folder;
    NoteSaver m_saver; // after the folder, which it hands every version written
    // path -> index of its first note in m_notes.
    PathPositions m_index;
    SearchIndex m_search; // parallel to m_notes
    // Whether m_notes is exactly what the last scan loaded: sorted, and unchanged since.
    bool m_asScanned = false;
    // The notes changed or added since the list was last as a load gives it (paths; some may be
    // gone since).
    QSet<QString> m_edited;
    // The note typed into whose text the editor still holds. Its entry in m_notes is a cache of
    // that text, brought up to date (and the editor let go) when the store first needs the text.
    // A const reader does that too, which is logically const: the typed text already is the
    // note's text, only held elsewhere, so no reader can tell the cache was behind.
    struct Typed {
        QString path;
        const TypedText *typing = nullptr;
    };
    mutable std::optional<Typed> m_typed;
    // The notes a start listed from the note index whose bodies are still being read.
    PendingBodies m_bodies{this,
                           [this](PendingBodies::Batch batch) { bodiesLanded(std::move(batch)); }};
    // The latest query asked for, answered again as bodies come in; such an answer is sent
    // only when it differs from the last one sent.
    QString m_lastQuery;
    bool m_repeatingSearch = false;
    struct Answer {
        QString query;
        QList<int> rows;
        QStringList paths;
    };
    Answer m_lastAnswer;
    // Search index generations between which only bodies were read (see textsKept).
    std::pair<quint64, quint64> m_bodiesSince{1, 0};

    // The note index, kept up to date once a start used it.
    NoteIndexKeeper m_indexKeeper{[this] { return indexContents(); }};
    // Last, so that its thread stops before anything it was given goes.
    std::unique_ptr<BackgroundSearch> m_backgroundSearch;
};
