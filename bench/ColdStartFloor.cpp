// SPDX-License-Identifier: GPL-3.0-or-later
// cold-start-floor stat|read DIR [THREADS]: the least a start over the notes folder costs,
// measured in a process of its own beside the app's starts (`bench/cold-start`). One readdir of
// the folder, then for every visible entry on THREADS threads (1 unless given), each taking the
// next entry: "stat", an fstatat on the folder descriptor; "read", an openat, the read of the
// whole file, kept in memory, and its UTF-8 check. Prints the milliseconds the work took (the
// process's own start left out), the regular files found and their bytes.
#include "Floors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

std::vector<std::string> visibleNames(DIR *listing)
{
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    return names;
}

struct Found {
    size_t files = 0;
    long long bytes = 0;
    std::vector<std::string> kept; // what "read" holds, as a start keeps the notes
};

} // namespace

int main(int argc, char **argv)
{
    const bool stat = argc >= 3 && std::strcmp(argv[1], "stat") == 0;
    const int threads = argc == 4 ? std::atoi(argv[3]) : 1;
    if (argc < 3 || argc > 4 || (!stat && std::strcmp(argv[1], "read") != 0) || threads < 1) {
        std::fprintf(stderr, "usage: cold-start-floor stat|read DIR [THREADS]\n");
        return 2;
    }
    const double start = nowMs();
    DIR *listing = ::opendir(argv[2]);
    if (!listing) {
        std::perror(argv[2]);
        return 1;
    }
    const int dirFd = ::dirfd(listing);
    const std::vector<std::string> names = visibleNames(listing);
    std::vector<Found> found(static_cast<size_t>(threads));
    std::atomic<size_t> next{0};
    const auto work = [&](Found &mine) {
        std::string bytes;
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < names.size();) {
            struct stat info {};
            if (stat) {
                if (::fstatat(dirFd, names[i].c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode))
                    continue;
                ++mine.files;
                mine.bytes += info.st_size;
            } else if (Floors::readAt(dirFd, names[i].c_str(), bytes)) {
                ++mine.files;
                mine.bytes += static_cast<long long>(bytes.size());
                mine.kept.push_back(std::move(bytes));
                bytes.clear();
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work, std::ref(found[static_cast<size_t>(t)]));
    work(found[0]);
    for (std::thread &helper : helpers)
        helper.join();
    const double took = nowMs() - start;
    ::closedir(listing);
    Found all;
    for (const Found &part : found) {
        all.files += part.files;
        all.bytes += part.bytes;
    }
    if (all.files == 0) {
        std::fprintf(stderr, "no files in %s\n", argv[2]);
        return 1;
    }
    std::printf("%.1f %zu %lld\n", took, all.files, all.bytes);
    return 0;
}
