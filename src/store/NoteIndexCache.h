// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/FolderScan.h"
#include "store/Note.h"
#include "store/NoteIndexFormat.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// What the note list shows of every note of one folder, kept between runs so that a start can
// show the list before it has read every note. One file per notes folder in the user's cache
// folder (private to the user), named by a hash of the folder's path. The index is never
// trusted over the folder: only a note whose file is still in the very state the index saw is
// answered from it; every other one must be read.
class NoteIndexCache {
public:
    using Entry = NoteIndexFormat::Entry;

    NoteIndexCache() = default;
    explicit NoteIndexCache(std::vector<Entry> entries);
    // The name table points into the entries: moved, never copied.
    NoteIndexCache(NoteIndexCache &&) = default;
    NoteIndexCache &operator=(NoteIndexCache &&) = default;
    NoteIndexCache(const NoteIndexCache &) = delete;
    NoteIndexCache &operator=(const NoteIndexCache &) = delete;

    // $XDG_CACHE_HOME/quillon when that is an absolute path, else ~/.cache/quillon.
    static QString cacheFolder();
    // The form of a notes folder's path that names its index: absolute and clean (no ".", "..",
    // doubled or trailing slashes); symbolic links are kept as they are.
    static QString standardPath(const QString &notesFolder);
    // The index file of a notes folder, or none (error says why) when it would lie inside that
    // folder: the notes folder may be synced or shared, and its own index does not belong there.
    static std::optional<QString> fileFor(const QString &notesFolder, QString *error = nullptr);

    // Writes the index of a notes folder durably (the file 0600, in a folder of mode 0700).
    [[nodiscard]] static bool save(const QString &notesFolder, const std::vector<Entry> &entries,
                                   QString *error = nullptr);
    // The entries of the notes of a folder whose files are in a known version (stamps, by
    // path), each from the text of that version (Note::diskText): what is on disk, never text
    // typed and not saved yet.
    static std::vector<Entry> entriesOf(const QString &notesFolder, const QList<Note> &notes,
                                        const QHash<QString, NoteFiles::Stamp> &stamps);
    // The saved index of a notes folder; none when there is none, or it is damaged, of another
    // version or of another folder (a later save replaces it).
    [[nodiscard]] static std::optional<NoteIndexCache> load(const QString &notesFolder);

    const std::vector<Entry> &entries() const { return m_entries; }
    const Entry *find(std::string_view name) const;

    // What a fresh list+stat of the folder says of each listed entry: answered by the index
    // (same name, a regular file in exactly the state the index saw), or to be read.
    struct Answer {
        std::vector<std::pair<const FolderScan::Entry *, const Entry *>> answered;
        std::vector<const FolderScan::Entry *> toRead;
    };
    Answer answer(const std::vector<FolderScan::Entry> &listed) const;

    // Looks at every entry a first scan left unlooked-at (one fstatat each, links followed):
    // what answer() needs. linked is set as FolderScan::Scan::linked is.
    static void lookAtAll(const FolderScan::Folder &folder, std::vector<FolderScan::Entry> &entries,
                          bool &linked);
    // A fresh list+stat of the folder: one scan with nothing seen, then lookAtAll.
    static std::vector<FolderScan::Entry> listAndStat(const FolderScan::Folder &folder,
                                                      bool &linked);

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string_view, const Entry *> m_byName;
};
