// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/FolderScan.h"
#include "store/Note.h"
#include "store/NoteFiles.h"
#include "store/PathPositions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <string>

// The notes folder as the disk has it: every note entry as the last scan found it, the version
// of each note file last read or written, the files that are no note, and whether the folder is
// there at all. It lists and reads; it sends nothing and says nothing: the owner turns outcomes
// into news.
class NoteFolder {
public:
    // path is standardised (standardFolder).
    explicit NoteFolder(const QString &path);

    // Whether a folder may hold the notes: an absolute path that, standardised, lies below the
    // home folder or below a mount root (/media/, /run/media/, /mnt/, /Volumes/).
    static bool isSafeFolder(const QString &path);
    // path with ".", ".." and doubled slashes resolved by its text alone, as the kernel would if
    // every component existed ("/.." is "/"); no trailing slash.
    static QString standardFolder(const QString &path);
    // ~/.local/share/Quillon/Notes (the generic data location).
    static QString defaultFolder();

    // The folder listed, watched and written.
    const QString &path() const { return m_path; }
    // Whether the last scan found the folder missing.
    bool missing() const { return m_missing; }
    // Whether the folder is a chosen one that is not there now (a drive not mounted). The app's
    // own folder is never missing: it is made again.
    bool chosenIsMissing() const;
    // Whether some scan listed this folder (and not only another one before a move).
    bool scanned() const { return m_scannedPath == m_path; }
    // Note files that could not be read at the last scan, in listing order.
    const QStringList &unreadable() const { return m_unreadable; }
    // Unreadable note files whose names are not valid UTF-8, as paths in bytes, in byte order.
    const QList<QByteArray> &undecodable() const { return m_undecodable; }
    // Scans so far (each listing of the folder counts once).
    quint64 scanCount() const { return m_scans; }
    // Whether the last scan found a note reached through a symbolic or further hard link.
    bool sawLinks() const { return m_sawLinks; }

    // The version of the note file last read or written, or none: compare contents.
    std::optional<NoteFiles::Stamp> stampOf(const QString &path) const;
    void remember(const QString &path, const NoteFiles::Stamp &stamp);
    void forget(const QString &path);
    // Remembers the version of path when it holds exactly text, read back rather than only
    // looked at: a file another program replaced meanwhile is not taken for ours (the next save
    // compares contents). False, and no version remembered, otherwise.
    [[nodiscard]] bool rememberWritten(const QString &path, const QString &text,
                                       NoteFiles::Stamp *stamp);
    // Makes the app's own folder again when it vanished. Every file went with it, which says
    // nothing of any one note: every version is forgotten, so that each is written again.
    void prepare();

    // What the owner holds of the notes: a file in the version last seen holds the note's disk
    // text and is not read again.
    struct Held {
        const QList<Note> &notes;
        const PathPositions &index; // path -> position of its first note in notes
        // The notes changed or added since the list was last as a load gives it; every other
        // note holds its disk text and time, in load order. None: not known.
        const QSet<QString> *edited = nullptr;
    };
    // Which outcomes short of a full load the owner can take.
    struct Quiet {
        // No entry changed: the notes may stay as they are.
        bool unchanged = false;
        // Entries changed, but every note file holds what the owner has (its own saves).
        bool asBefore = false;
    };
    struct Listing {
        enum class Kind {
            Unchanged,   // no entry changed since the last scan; nothing was read
            AsBefore,    // every note as the owner holds it, in its order; versions updated
            Loaded,      // notes holds the notes the folder has now, not sorted
            ScanInstead, // refresh only: the names do not account for everything, scan
            OneMoved,    // refresh only: notes holds the one note that changed, and every other
                         // note is as the owner holds it and in its order
        };
        Kind kind = Kind::Loaded;
        QList<Note> notes;
    };
    // Lists the folder and reads every note file whose version is not known.
    Listing scan(const Held &held, Quiet quiet);
    // The same outcome as scan for a caller that knows every entry that can have changed since
    // the last scan, looking at those entries only.
    Listing refresh(const std::set<std::string> &names, const Held &held, Quiet quiet);

    enum class Destination { Same, Unsafe, Elsewhere };
    // What a move of the notes to `to` would be: to this same folder (also through a symbolic
    // link), to an unsafe one, or a move.
    Destination destinationOf(const QString &to) const;
    // Moves the notes at notePaths (each once), then every unreadable and undecodable file, into
    // `to`, all or nothing (NoteFiles::moveAllInto); the folder is `to` from then on. False,
    // with every file back where it was as far as it could go, when one could not be moved.
    [[nodiscard]] bool move(const QStringList &notePaths, const QString &to,
                            NoteFiles::MoveFailure *failure);

    // One note entry of a scan on its way to the listing (for the scan's own helpers).
    struct Slot;

private:
    struct Named;
    void inListingOrder(std::vector<FolderScan::Entry> &entries, std::vector<Slot> &files,
                        QList<QByteArray> &undecodable) const;
    // An entry's path: text, or null with the bytes when the name is not valid UTF-8.
    struct EntryPath {
        QString path;
        QByteArray raw;
    };
    EntryPath pathOf(const std::string &name) const;
    static std::optional<Note> noteOf(const QString &path, const NoteFiles::ReadResult &read);
    // The note held for path as its file was last read or written, when the entry is in that
    // version (such a file is not read again); none otherwise.
    std::optional<Note> known(const Held &held, const QString &path,
                              const NoteFiles::Stamp &state) const;
    std::vector<Named> lookAt(const std::set<std::string> &names, const FolderScan::Folder &listed,
                              bool &linked) const;
    bool accountsFor(const std::vector<Named> &looked, const Held &held) const;
    void readNamed(Named &entry, const FolderScan::Folder &listed, const Held &held,
                   bool &linked) const;
    // The notes held that no name names, as a scan loads them; none when one of them was never
    // seen on disk.
    std::optional<QList<Note>> unnamedNotes(const std::vector<Named> &looked,
                                            const Held &held) const;
    void takeNamed(const std::vector<Named> &looked, bool linked);
    // The one note a refresh changes when no other note needs more than keeping its place.
    enum class One { Found, None, ScanInstead };
    One oneChanged(const std::vector<Named> &looked, const Held &held, Note *note) const;
    // Whether a held note that no name names and that may lack a version lacks one.
    bool unnamedWithoutVersion(const QSet<QString> &named, const Held &held) const;
    void forgetStamp(const QString &path);

    QString m_path;
    bool m_missing = false;
    QStringList m_unreadable;
    QList<QByteArray> m_undecodable;
    // path -> the file version last read or written.
    QHash<QString, NoteFiles::Stamp> m_stamps;
    // Paths whose version was forgotten since the last scan (all of them: m_forgotAll).
    QSet<QString> m_forgotten;
    bool m_forgotAll = false;
    // Every note entry of the folder as the last scan found it, and the folder it listed.
    FolderScan::Table m_seen;
    QString m_scannedPath;
    bool m_sawLinks = false;
    quint64 m_scans = 0;
};
