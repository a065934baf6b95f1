// SPDX-License-Identifier: GPL-3.0-or-later
// cold-start-floor stat|read DIR: the least a start over the notes folder costs, measured in a
// process of its own beside the app's starts (`bench/cold-start`). "stat": readdir and fstatat
// of every visible entry; "read": readdir and the read of every file, UTF-8 checked. Prints the
// milliseconds the work took (the process's own start left out), the regular files found and
// their bytes.
#include "Floors.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

} // namespace

int main(int argc, char **argv)
{
    const bool stat = argc == 3 && std::strcmp(argv[1], "stat") == 0;
    if (argc != 3 || (!stat && std::strcmp(argv[1], "read") != 0)) {
        std::fprintf(stderr, "usage: cold-start-floor stat|read DIR\n");
        return 2;
    }
    const double start = nowMs();
    off_t bytes = 0;
    size_t files = 0;
    if (stat) {
        files = Floors::listAndStat(argv[2], bytes);
    } else {
        const std::vector<Floors::File> read = Floors::listAndRead(argv[2]);
        files = read.size();
        for (const Floors::File &file : read)
            bytes += off_t(file.bytes.size());
    }
    const double took = nowMs() - start;
    if (files == 0) {
        std::fprintf(stderr, "no files in %s\n", argv[2]);
        return 1;
    }
    std::printf("%.1f %zu %lld\n", took, files, static_cast<long long>(bytes));
    return 0;
}
