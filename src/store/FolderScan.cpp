// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/FolderScan.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderScan {
namespace {

// Lists a folder's notes and sorts them against a table of stamps from an earlier look. Folder
// holds the directory open and works relative to that descriptor, so a renamed path does not lead
// it elsewhere. scan() separates names whose stamp still matches from the rest, and tableOf()
// turns entries into a table to compare with.
Stamp stateFrom(const struct stat &info, bool &shared)
{
    // Only ever raised, so one flag can gather over many files.
    shared = shared || (S_ISREG(info.st_mode) && info.st_nlink > 1);
    return NoteFiles::stampOf(info);
}

Stamp stateAt(int folder, const char *name, bool &shared)
{
    // Follows links: the stamp is the target's, and a dangling link counts as Missing.
    struct stat info {};
    if (::fstatat(folder, name, &info, 0) != 0) {
        Stamp state;
        state.kind = Stamp::Kind::Missing;
        return state;
    }
    return stateFrom(info, shared);
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool namesANote(std::string_view name)
{
    // The length test keeps n - 3 from wrapping; "a.MD" passes, while ".md" fails on its leading
    // dot.
    const size_t n = name.size();
    return n >= 3 && name.front() != '.' && name[n - 3] == '.' && lower(name[n - 2]) == 'm' &&
           lower(name[n - 1]) == 'd';
}

// Reads through pointers into the table given to scan(), which must still exist unchanged.
std::vector<Entry> Scan::all() const
{
    std::vector<Entry> entries;
    entries.reserve(same.size() + other.size());
    for (const Table::value_type *found : same)
        entries.push_back({found->first, found->second});
    entries.insert(entries.end(), other.cbegin(), other.cend());
    return entries;
}

Folder::Folder(const QString &path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Scan Folder::scan(const Table &seen) const
{
    Scan scan;
    if (m_fd < 0)
        return scan;
    // fdopendir takes the descriptor over: give it a copy, so that reads can follow.
    const int listed = ::dup(m_fd);
    DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        // A failed fdopendir leaves the copy ours to close; on success closedir does it.
        if (listed >= 0)
            ::close(listed);
        return scan;
    }
    ::rewinddir(dir); // the copy shares its position with m_fd
    scan.same.reserve(seen.size());
    while (const struct dirent *entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!namesANote(name))
            continue;
        // A symbolic link, or a file with another name elsewhere, can change without any event
        // in this folder.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            scan.linked = true;
        // Nothing to compare with, so no file is stat'ed and linked rests on d_type alone.
        if (seen.empty()) {
            scan.other.push_back({std::string(name), unknownStamp()});
            continue;
        }
        const Stamp state = stateAt(m_fd, entry->d_name, scan.linked);
        const auto known = seen.find(name);
        if (known != seen.end() && known->second == state)
            scan.same.push_back(&*known);
        else
            scan.other.push_back({std::string(name), state});
    }
    ::closedir(dir);
    return scan;
}

Stamp Folder::stateOf(const std::string &name, bool &shared) const
{
    return stateAt(m_fd, name.c_str(), shared);
}

std::optional<Stamp> Folder::look(const std::string &name, bool &linked) const
{
    struct stat info {};
    // Looks at the name itself first: no entry gives none, whereas a dangling link gives a Missing
    // stamp.
    if (::fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (!S_ISLNK(info.st_mode))
        return stateFrom(info, linked);
    linked = true;
    return stateAt(m_fd, name.c_str(), linked);
}

NoteFiles::ReadResult Folder::read(const std::string &name) const
{
    // Borrows name's bytes without copying them.
    return NoteFiles::readAt(m_fd, QByteArray::fromRawData(name.data(), qsizetype(name.size())));
}

Table tableOf(const std::vector<Entry> &entries)
{
    Table table;
    table.reserve(entries.size());
    for (const Entry &entry : entries)
        table.emplace(entry.name, entry.state);
    return table;
}

} // namespace FolderScan
