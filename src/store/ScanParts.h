// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <future>
#include <vector>

// Runs scanPart(0) … scanPart(parts - 1) at once: the first on this thread, each other on a
// thread of its own; returns when all are done.
template <class ScanPart> void runParts(int parts, const ScanPart &scanPart)
{
    std::vector<std::future<void>> others;
    for (int part = 1; part < parts; ++part)
        others.push_back(std::async(std::launch::async, scanPart, part));
    scanPart(0);
    for (std::future<void> &other : others)
        other.get();
}
