// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StaleTemporaryFiles.h"

#include "store/Log.h"

#include <QFile>

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace StaleTemporaryFiles {
namespace {

constexpr time_t maxAgeSeconds = time_t(24) * 60 * 60;

bool temporaryName(std::string_view name)
{
    // Strictly longer than prefix and suffix together (9 + 4 = 13 characters), so a bare
    // ".quillon-.tmp" with nothing in between does not count.
    return name.size() > std::string_view(".quillon-.tmp").size() &&
           name.starts_with(".quillon-") && name.ends_with(".tmp");
}

} // namespace

int sweep(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // On success the stream owns fd and closedir closes it; only the failure path below closes it
    // by hand. Until then fd still serves fstatat and unlinkat, which keeps them in the folder
    // that was opened even if its path is renamed meanwhile.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    const time_t before = std::time(nullptr) - maxAgeSeconds;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!temporaryName(entry->d_name))
            continue;
        // Looked at without following a link; the removal never follows one either, so a name
        // swapped for a link meanwhile loses only that link.
        struct stat info {};
        // Compared in whole seconds: a file written exactly 86400 seconds ago is still kept.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_mtim.tv_sec >= before)
            continue;
        // A file that cannot be removed is left out of the count, and the sweep goes on.
        if (::unlinkat(fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    if (removed > 0) {
        qCInfo(lcStore) << "removed" << removed << "temporary files left by unfinished saves in"
                        << folder;
    }
    return removed;
}

} // namespace StaleTemporaryFiles
