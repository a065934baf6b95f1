// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The measuring loop shared by the benchmark programs. Each row sets our operation beside the
// floor of the same work, both run in the same process in turn (the order flips every round, so
// neither always runs on the caches the other warmed) and reported as medians. Rows are named
// "<operation>/<side>/<notes>" and written in Google Benchmark's JSON form, which `bench/run`
// reads.
//
// Options: --benchmark_out=FILE (JSON), --benchmark_filter=REGEX (operations to run).
// Environment: QUILLON_BENCH_NOTES=1000,10000 replaces the note counts, QUILLON_BENCH_ROUNDS=N
// the number of rounds (CTest runs each row once on a tiny corpus); QUILLON_BENCH_STEPS=1 prints
// each step's (keystroke's) median and worst to stderr.

#include <functional>
#include <string>
#include <vector>

namespace Rows {

// False (with a message) on an unknown option.
[[nodiscard]] bool init(int argc, char **argv);

// The note counts to run: `defaults`, unless QUILLON_BENCH_NOTES gives others.
std::vector<int> counts(const std::vector<int> &defaults);
// How many rounds: wanted, unless QUILLON_BENCH_ROUNDS says otherwise.
int rounds(int wanted);
// Whether the filter lets the operation run.
bool wanted(const std::string &operation);

struct Side {
    std::string name; // "ours", "baseline", or "baseline-<kind>" for a further floor
    std::function<void(int step)> prepare; // untimed, before each run; may be empty
    std::function<void(int step)> run;     // timed
    // The CPU column counts the calling thread only: how long the interface's thread was busy
    // when the work itself runs on others.
    bool cpuOfThisThread = false;
};

// Runs every side once per step per round. With several steps (keystrokes), each step's median
// over the rounds is taken; the row holds the median of those, and the worst single run of any
// step (the slowest keystroke a user met).
void measure(const std::string &operation, int notes, const std::vector<Side> &sides, int rounds,
             int steps = 1);

// A row of figures the caller measured itself, in ms: samples[step] holds one per round. They
// stand for the wall clock and the CPU time alike.
void report(const std::string &operation, int notes, const std::string &side,
            const std::vector<std::vector<double>> &samples);

// Something that went wrong in a row: reported, and the program fails at the end.
void fail(const std::string &operation, const std::string &why);

// A memory row, in MiB: ours beside the bytes on disk, with the same process's size over an
// empty folder.
void memory(const std::string &operation, int notes, double oursMiB, double diskMiB,
            double emptyMiB);

// Writes the rows to the --benchmark_out file; the program's exit code.
int finish();

} // namespace Rows
