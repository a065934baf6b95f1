// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Calls work(i) once for every i below count, on this thread and, when there are at least 64,
// on up to three more (min(cores, 4) in all): reading or stating thousands of files is mostly
// waiting for the disk, and a few readers keep it busy.
template <typename Work> void onFileThreads(size_t count, const Work &work)
{
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            work(i);
    };
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const size_t helpers = count < 64 ? 0 : std::min<size_t>(cores, 4) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(run);
    run();
    for (std::thread &thread : threads)
        thread.join();
}
