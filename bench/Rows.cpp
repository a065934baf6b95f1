// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

namespace Rows {
namespace {

// Runs the sides of a benchmark operation in turn, reduces their samples to medians and worst
// runs, and gathers each row as finished JSON text until the end. One process-wide state links the
// functions: init() fills in the output path and filter, wanted() reads the filter, and measure(),
// report() and memory() append rows through add(). fail() only raises a flag there, which finish()
// turns into the exit code after writing the rows. So init() has to come before the first wanted()
// and finish() after the last row, and since nothing is locked, rows are to be added from one
// thread at a time.
struct State {
    std::string out;
    std::regex filter{".*"};
    std::vector<std::string> json;
    bool failed = false;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// sources are set up.
State &state()
{
    static State s;
    return s;
}

// In ms, with the fraction kept: 2 s and 500000 ns give 2000.5. Only the difference of two
// readings of the same clock means anything.
double now(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Takes a copy because sorting would otherwise lose the caller's round order. An even count
// averages the middle two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string rowName(const std::string &operation, const std::string &side, int notes)
{
    return operation + '/' + side + '/' + std::to_string(notes);
}

void add(const std::string &fields)
{
    state().json.push_back("    {" + fields + "}");
}

// One row from samples[step] (one per round) of wall and CPU time, in ms: the medians of each
// step, the median of those, and the worst single run of any step.
void writeRow(const std::string &name, int rounds, const std::vector<std::vector<double>> &wall,
              const std::vector<std::vector<double>> &cpu)
{
    std::vector<double> wallSteps, cpuSteps;
    double wallWorst = 0, cpuWorst = 0;
    // Only the variable's presence is tested, so a value of 0 also turns the printing on.
    const bool eachStep = std::getenv("QUILLON_BENCH_STEPS") && wall.size() > 1;
    for (size_t step = 0; step < wall.size(); ++step) {
        if (eachStep)
            std::fprintf(stderr, "    %s step %zu: median %.2f ms, worst %.2f ms\n", name.c_str(),
                         step, median(wall[step]),
                         *std::max_element(wall[step].cbegin(), wall[step].cend()));
        // Two steps with runs 1, 2, 9 and 3, 4, 5 have medians 2 and 4: the row reports 3, and 9
        // as its worst.
        wallSteps.push_back(median(wall[step]));
        cpuSteps.push_back(median(cpu[step]));
        for (const double t : wall[step])
            wallWorst = std::max(wallWorst, t);
        for (const double t : cpu[step])
            cpuWorst = std::max(cpuWorst, t);
    }
    char fields[512];
    std::snprintf(fields, sizeof fields,
                  "\"name\": \"%1$s\", \"run_name\": \"%1$s\", \"run_type\": \"iteration\", "
                  "\"iterations\": %2$d, \"steps\": %3$d, \"real_time\": %4$.6f, "
                  "\"cpu_time\": %5$.6f, \"worst_time\": %6$.6f, \"worst_cpu_time\": %7$.6f, "
                  "\"time_unit\": \"ms\"",
                  name.c_str(), rounds, int(wall.size()), median(wallSteps), median(cpuSteps),
                  wallWorst, cpuWorst);
    add(fields);
}

} // namespace

bool init(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A match at position 0 is a prefix test, and 16 is the prefix's length. The '=' in it
        // keeps --benchmark_out_format from being taken for the output path.
        if (arg.rfind("--benchmark_out=", 0) == 0) {
            state().out = arg.substr(16);
        } else if (arg.rfind("--benchmark_filter=", 0) == 0) {
            state().filter = std::regex(arg.substr(19));
        } else if (arg.rfind("--benchmark_out_format=", 0) != 0) { // JSON is the only one
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// An empty variable counts as unset; "1000,10000" gives two counts, run in that order.
std::vector<int> counts(const std::vector<int> &defaults)
{
    const char *given = std::getenv("QUILLON_BENCH_NOTES");
    if (!given || !*given)
        return defaults;
    std::vector<int> chosen;
    std::stringstream list(given);
    for (std::string item; std::getline(list, item, ',');)
        chosen.push_back(std::atoi(item.c_str()));
    return chosen;
}

// Zero, a negative number or text that is no number falls back to wanted.
int rounds(int wanted)
{
    const char *given = std::getenv("QUILLON_BENCH_ROUNDS");
    return given && std::atoi(given) > 0 ? std::atoi(given) : wanted;
}

// Matches anywhere in the name: "search kernel" also selects "search kernel sse2", while "^search
// kernel$" selects the one row.
bool wanted(const std::string &operation)
{
    return std::regex_search(operation, state().filter);
}

void measure(const std::string &operation, int notes, const std::vector<Side> &sides, int rounds,
             int steps)
{
    std::fprintf(stderr, "  %s, %d notes\n", operation.c_str(), notes);
    // samples[side][step] -> one (wall, cpu) per round
    std::vector<std::vector<std::vector<double>>> wall(sides.size()), cpu(sides.size());
    for (size_t s = 0; s < sides.size(); ++s) {
        wall[s].resize(size_t(steps));
        cpu[s].resize(size_t(steps));
    }
    // Steps run in order within a round, and every side finishes a step before the next begins, so
    // a side may carry its result from one keystroke to the next.
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < steps; ++step) {
            for (size_t k = 0; k < sides.size(); ++k) {
                // Three sides run as 0, 1, 2 in even rounds and 2, 1, 0 in odd ones; samples are
                // still filed under s, the side's own index.
                const size_t s = round % 2 ? sides.size() - 1 - k : k;
                if (sides[s].prepare)
                    sides[s].prepare(step);
                // The wall clock is read first and last, so the CPU interval lies inside it, and
                // prepare() stays outside both.
                const double wall0 = now(CLOCK_MONOTONIC);
                // The process clock adds up all threads, so a parallel run can show more CPU than
                // wall time.
                const clockid_t cpuClock =
                    sides[s].cpuOfThisThread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID;
                const double cpu0 = now(cpuClock);
                sides[s].run(step);
                cpu[s][size_t(step)].push_back(now(cpuClock) - cpu0);
                wall[s][size_t(step)].push_back(now(CLOCK_MONOTONIC) - wall0);
            }
        }
    }
    for (size_t s = 0; s < sides.size(); ++s)
        writeRow(rowName(operation, sides[s].name, notes), rounds, wall[s], cpu[s]);
}

// The round count comes from the first step, so the other steps should hold as many samples.
void report(const std::string &operation, int notes, const std::string &side,
            const std::vector<std::vector<double>> &samples)
{
    writeRow(rowName(operation, side, notes), samples.empty() ? 0 : int(samples.front().size()),
             samples, samples);
}

// Does not stop the program: the caller decides whether to go on, and rows already added are still
// written.
void fail(const std::string &operation, const std::string &why)
{
    std::fprintf(stderr, "%s: %s\n", operation.c_str(), why.c_str());
    state().failed = true;
}

void memory(const std::string &operation, int notes, double oursMiB, double diskMiB,
            double emptyMiB)
{
    char fields[512];
    std::snprintf(fields, sizeof fields,
                  "\"name\": \"%1$s\", \"run_name\": \"%1$s\", \"run_type\": \"memory\", "
                  "\"ours_mib\": %2$.3f, \"disk_mib\": %3$.3f, \"empty_mib\": %4$.3f",
                  rowName(operation, "ours", notes).c_str(), oursMiB, diskMiB, emptyMiB);
    add(fields);
}

int finish()
{
    if (!state().out.empty()) {
        std::ofstream file(state().out);
        file << "{\n  \"benchmarks\": [\n";
        // JSON allows no comma after the last element, so that row gets only a line break.
        for (size_t i = 0; i < state().json.size(); ++i)
            file << state().json[i] << (i + 1 < state().json.size() ? ",\n" : "\n");
        file << "  ]\n}\n";
        // A file that could not be opened leaves the stream failed and the writes above without
        // effect, so this test covers that case too.
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", state().out.c_str());
            return 1;
        }
    }
    return state().failed ? 1 : 0;
}

} // namespace Rows
