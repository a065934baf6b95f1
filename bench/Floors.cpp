// SPDX-License-Identifier: GPL-3.0-or-later
#include "Floors.h"

#include "store/ScanParts.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Floors {
namespace {

// Does the bare system-call and byte-scan work behind listing, reading, rescanning, searching and
// saving a folder of notes. The folder functions walk the entries through one directory
// descriptor, and those that need contents go through readAt, which reads the whole file and then
// checks its UTF-8. rescan and restat share a caller-owned table of stamps, so a file is read
// again only when its stamp differs. The searches return indices into the caller's texts, in the
// order they scan them.
bool readAll(int fd, std::string &bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    for (;;) {
        // A read into a full buffer would ask for zero bytes and return 0, which looks like the
        // end of the file. A 10-byte file therefore fills the buffer, gets room for 4106, sees the
        // real end on the next read and is cut back to 10.
        if (done == bytes.size())
            bytes.resize(bytes.size() + 4096); // the file grew, or reports no size
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += size_t(got);
    }
    bytes.resize(done);
    return true;
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool readAt(int dirFd, const char *name, std::string &bytes)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = readAll(fd, bytes);
    ::close(fd);
    return read && isUtf8(bytes.data(), bytes.size());
}

bool isUtf8(const char *bytes, size_t size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        // These bounds hold for the second byte alone, where the special cases show; later bytes
        // need only be 80 to BF. E0 80 80 fails because after E0 the second byte must be at least
        // A0.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = c == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        } else {
            return false;
        }
        // The length test comes first, so that a sequence cut off at the end is refused before its
        // missing bytes are looked at.
        if (size - i < length || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

std::vector<File> listAndRead(const std::string &dir)
{
    std::vector<File> files;
    DIR *listing = ::opendir(dir.c_str());
    if (!listing)
        return files;
    const int dirFd = ::dirfd(listing);
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        File file{entry->d_name, {}};
        // A subfolder can be opened but not read, so it drops out here without a type check.
        if (readAt(dirFd, entry->d_name, file.bytes))
            files.push_back(std::move(file));
    }
    ::closedir(listing);
    return files;
}

size_t listAndStat(const std::string &dir, off_t &bytes)
{
    DIR *listing = ::opendir(dir.c_str());
    if (!listing)
        return 0;
    const int dirFd = ::dirfd(listing);
    size_t files = 0;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info {};
        // With no flags fstatat follows symbolic links, so a link to a regular file counts, with
        // the size of its target.
        if (entry->d_name[0] == '.' || ::fstatat(dirFd, entry->d_name, &info, 0) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        ++files;
        bytes += info.st_size;
    }
    ::closedir(listing);
    return files;
}

bool Stamp::operator==(const Stamp &other) const
{
    // The change time and inode catch what size and modification time miss, such as an edit whose
    // modification time was set back or another file renamed over this one.
    return sameTime(modified, other.modified) && sameTime(changed, other.changed) &&
           size == other.size && inode == other.inode;
}

size_t rescan(const std::string &dir, std::unordered_map<std::string, Stamp> &table)
{
    DIR *listing = ::opendir(dir.c_str());
    if (!listing)
        return 0;
    const int dirFd = ::dirfd(listing);
    size_t read = 0;
    std::string bytes;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info {};
        if (entry->d_name[0] == '.' || ::fstatat(dirFd, entry->d_name, &info, 0) != 0)
            continue;
        const Stamp now{info.st_mtim, info.st_ctim, info.st_size, info.st_ino};
        // A new name gets an empty stamp here, which differs from that of a real file, so it is
        // read like a changed one. Names that have left the folder stay in the table.
        Stamp &known = table[entry->d_name];
        if (known == now)
            continue;
        // Stored before the read, so a file that fails it is not tried again until its stamp
        // changes.
        known = now;
        read += readAt(dirFd, entry->d_name, bytes) ? 1 : 0;
    }
    ::closedir(listing);
    return read;
}

size_t restat(const std::string &dir, const std::vector<std::string> &names,
              std::unordered_map<std::string, Stamp> &table)
{
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    size_t read = 0;
    std::string bytes;
    for (const std::string &name : names) {
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, 0) != 0) {
            // Forgotten, so that a file coming back under this name is read as new.
            table.erase(name);
            continue;
        }
        const Stamp now{info.st_mtim, info.st_ctim, info.st_size, info.st_ino};
        Stamp &known = table[name];
        if (known == now)
            continue;
        known = now;
        read += readAt(dirFd, name.c_str(), bytes) ? 1 : 0;
    }
    ::close(dirFd);
    return read;
}

std::vector<int> containing(const std::vector<std::string> &texts, const std::string &needle)
{
    std::vector<int> found;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string &text = texts[i];
        if (::memmem(text.data(), text.size(), needle.data(), needle.size()))
            found.push_back(int(i));
    }
    return found;
}

std::vector<int> containingAmong(const std::vector<std::string> &texts, const std::string &needle,
                                 const std::vector<int> &among, int parts)
{
    std::vector<std::vector<int>> found(static_cast<size_t>(parts));
    const auto scanPart = [&](int part) {
        // Each part starts where the one before ends, so none is skipped or scanned twice: 10
        // entries in 3 parts give 0 to 3, 3 to 6 and 6 to 10, ends excluded.
        const size_t begin = among.size() * size_t(part) / size_t(parts);
        const size_t end = among.size() * size_t(part + 1) / size_t(parts);
        for (size_t k = begin; k < end; ++k) {
            const std::string &text = texts[size_t(among[k])];
            // Each part adds to its own list, so the threads need no lock, and joining the lists
            // in part order keeps the order of among.
            if (::memmem(text.data(), text.size(), needle.data(), needle.size()))
                found[size_t(part)].push_back(among[k]);
        }
    };
    runParts(parts, scanPart);
    std::vector<int> all;
    for (const std::vector<int> &part : found)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

size_t passOver(const std::vector<std::string> &texts)
{
    size_t holding = 0;
    for (const std::string &text : texts)
        holding += ::memchr(text.data(), 0xFF, text.size()) ? 1 : 0;
    return holding;
}

bool durableWrite(const std::string &path, const std::string &bytes)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents. The call stands left of ok so that it runs even after a failed write,
    // as does the close below.
    ok = ::fdatasync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    // Keeps the final slash, so "/a/b.md" gives "/a/" and a file in the root gives "/". Syncing
    // that folder makes the rename itself durable.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dirFd >= 0 && ::fsync(dirFd) == 0 && ok;
    if (dirFd >= 0)
        ::close(dirFd);
    return ok;
}

} // namespace Floors
