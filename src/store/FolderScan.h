// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/NoteFiles.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One pass over the notes folder: a single readdir on a folder descriptor and an fstatat per
// note entry, nothing read. Compared with what the previous pass found, it tells whether any note
// file can have changed without opening one.
namespace FolderScan {

// What fstatat says about one entry (symbolic links followed), as a stamp. Two equal stamps are
// the same version of the same file: a writer that keeps the size and puts the old time back
// still moves the status-change time, and a replacement changes the inode.
using NoteFiles::Stamp;

// A stamp of an entry not looked at yet.
inline Stamp unknownStamp()
{
    Stamp stamp;
    stamp.kind = Stamp::Kind::Unknown;
    return stamp;
}

struct Entry {
    std::string name; // bytes, as the folder holds them
    Stamp state;
};

// name -> state, looked up with a view of readdir's own buffer.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using Table = std::unordered_map<std::string, Stamp, NameHash, std::equal_to<>>;

// Whether an entry name is one the store lists: not hidden, ending in ".md" in any case.
bool namesANote(std::string_view name);

// One pass: the entries found in the state `seen` holds for them (by reference into it), and
// every other note entry (new, changed or of another kind).
struct Scan {
    std::vector<const Table::value_type *> same;
    std::vector<Entry> other;
    // Some note is a symbolic link or has further hard links (or the file system does not say).
    bool linked = false;

    // Whether the folder holds exactly the entries of `seen`, each in the same state.
    bool unchangedFrom(const Table &seen) const
    {
        return other.empty() && same.size() == seen.size();
    }
    // Every note entry found, in no particular order.
    std::vector<Entry> all() const;
};

class Folder {
public:
    // Opens the folder; an unreadable or missing one lists nothing.
    explicit Folder(const QString &path);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Every note entry, compared with `seen` on the way. With nothing seen before, nothing is
    // compared and no entry is looked at (Stamp::Kind::Unknown): the reads that follow do it.
    Scan scan(const Table &seen) const;
    // What fstatat says about one entry now; shared is set for a file with further names.
    Stamp stateOf(const std::string &name, bool &shared) const;
    // The same, none when there is no such entry (a dangling symbolic link is one, Missing), and
    // linked is also set when the entry itself is a symbolic link.
    std::optional<Stamp> look(const std::string &name, bool &linked) const;
    // Reads one entry of this folder as NoteFiles::read does. Safe from any thread.
    NoteFiles::ReadResult read(const std::string &name) const;

private:
    int m_fd = -1;
};

Table tableOf(const std::vector<Entry> &entries);

} // namespace FolderScan
