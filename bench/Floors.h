// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The least work the same results need, in plain C and C++, to set beside our measurements:
// listing and reading a folder, listing and stating it, and a byte search over folded text.

#include <ctime>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace Floors {

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(const char *bytes, size_t size);

// openat + read of the entry `name` of the folder open as dirFd into bytes, and the UTF-8
// check. False when it cannot be read or is not UTF-8.
bool readAt(int dirFd, const char *name, std::string &bytes);

struct File {
    std::string name;
    std::string bytes;
};

// readdir over the folder, then openat + read of every visible entry and a UTF-8 check: what
// any program that shows the notes must do at least. Entries whose names start with '.' are
// skipped; files that are not UTF-8 are left out.
std::vector<File> listAndRead(const std::string &dir);

// readdir + fstatat on the folder descriptor of every visible entry, nothing read: the least a
// start that must know each file's state costs. Returns how many regular files it found and adds
// their sizes to bytes.
size_t listAndStat(const std::string &dir, off_t &bytes);

// What a rescan keeps per file to see whether it changed since it was read.
struct Stamp {
    timespec modified{};
    timespec changed{};
    off_t size = 0;
    ino_t inode = 0;
    bool operator==(const Stamp &other) const;
};

// readdir + fstatat on the folder descriptor against a table keyed by name; files whose stamp
// differs from the table's (or are new) are read again. The table is updated; returns how many
// files were read.
size_t rescan(const std::string &dir, std::unordered_map<std::string, Stamp> &table);

// The same for the given entries only (what changed, as a watch of the folder names it): an
// fstatat of each on the folder descriptor, a read of those that differ, none listed.
size_t restat(const std::string &dir, const std::vector<std::string> &names,
              std::unordered_map<std::string, Stamp> &table);
// The indices of the texts that contain needle, found with memmem.
std::vector<int> containing(const std::vector<std::string> &texts, const std::string &needle);
// The same among the texts at `among` only (ascending), scanned in `parts` equal parts on as
// many threads: the narrowing and threads a search of the store uses, with memmem.
std::vector<int> containingAmong(const std::vector<std::string> &texts, const std::string &needle,
                                 const std::vector<int> &among, int parts);
// One memchr pass over every byte of the texts (for a byte UTF-8 never holds): the least any
// scan of them costs. Returns how many held it (none, for UTF-8).
size_t passOver(const std::vector<std::string> &texts);

// A durable replacement of path: a temporary file in the same folder written, fdatasync'ed and
// renamed over path, then the folder fsync'ed. False when any step fails.
bool durableWrite(const std::string &path, const std::string &bytes);

} // namespace Floors
