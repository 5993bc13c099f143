// Runs a benchmark program's cases and ends with each compared pair: the
// median time per iteration of both sides over the repetitions and their
// ratio. Both sides run in the same process, rounds interleaved at random,
// so that a busy machine weighs on both alike. Without options on the command
// line: fifteen short repetitions, interleaved, only their summary shown.
#pragma once

#include "Spread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Pair
{
    std::string ours;      // benchmark name with its argument, e.g. "BM_ChatViewOpen/10000"
    std::string reference; // the same for the side compared against
    double goal = 0;       // the ratio ours / reference to stay at or below; 0: none set
};

class PairReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> aggregates;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate)
                aggregates.push_back(run);
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty())
                key += "/" + run.run_name.args;
            m_seconds[key].push_back(run.real_accumulated_time / double(run.iterations));
            // A case that times itself by hand also runs untimed work per
            // iteration: its processor time would not compare.
            if (run.run_name.time_type != "manual_time")
                m_cpuSeconds[key].push_back(run.cpu_accumulated_time / double(run.iterations));
        }
        // Every repetition is counted above; the console shows their summary.
        ConsoleReporter::ReportRuns(aggregates.empty() ? runs : aggregates);
    }

    // Median seconds per iteration (wall clock or this thread's processor
    // time), 0 when the case did not run.
    double median(const std::string& key, bool cpu = false) const
    {
        const auto& table = cpu ? m_cpuSeconds : m_seconds;
        const auto it = table.find(key);
        if (it == table.end() || it->second.empty())
            return 0;
        std::vector<double> values = it->second;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    // Fastest repetition: the run least disturbed by the rest of the machine.
    double fastest(const std::string& key) const
    {
        const auto it = m_seconds.find(key);
        if (it == m_seconds.end() || it->second.empty())
            return 0;
        return *std::min_element(it->second.begin(), it->second.end());
    }

    size_t samples(const std::string& key) const { return seconds(key).size(); }

    // Wall-clock seconds per iteration of each repetition.
    std::vector<double> seconds(const std::string& key) const
    {
        const auto it = m_seconds.find(key);
        return it == m_seconds.end() ? std::vector<double>() : it->second;
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
    std::map<std::string, std::vector<double>> m_cpuSeconds;
};

inline std::string readable(double seconds)
{
    char text[32];
    if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

// Call after the application object exists; returns the program's exit code.
inline int runPairs(int argc, char** argv, const std::vector<Pair>& pairs)
{
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=15";
    char minTime[] = "--benchmark_min_time=0.1";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    const auto given = [&](const char* option) {
        return std::any_of(args.begin() + 1, args.end(), [&](const char* a) { return std::strstr(a, option); });
    };
    if (!given("repetitions"))
        args.insert(args.begin() + 1, repetitions);
    if (!given("min_time"))
        args.insert(args.begin() + 1, minTime);
    if (!given("random_interleaving"))
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The wall clock is what a user waits for; on a loaded machine the
    // processor time of the benchmark thread is the steadier of the two.
    std::printf("\nmedians per iteration over the repetitions (ours vs reference):\n");
    for (const Pair& pair : pairs) {
        const double ours = reporter.median(pair.ours);
        const double reference = reporter.median(pair.reference);
        if (ours <= 0 || reference <= 0)
            continue;
        const double ratio = ours / reference;
        const double oursCpu = reporter.median(pair.ours, true);
        const double referenceCpu = reporter.median(pair.reference, true);
        // The ratio's spread: the middle half of our repetitions against the
        // reference's median.
        Spread spread = middleHalfOf(reporter.seconds(pair.ours));
        spread = { spread.lo / reference, spread.hi / reference };
        char goal[64] = "";
        if (pair.goal > 0)
            std::snprintf(goal, sizeof goal, " (goal <= %.2f)%s", pair.goal, verdict(ratio, pair.goal, spread));
        std::printf("%-24s %10s  vs  %-24s %10s  ratio %.2f%s  [n=%zu, spread %.2f-%.2f]\n", pair.ours.c_str(),
            readable(ours).c_str(), pair.reference.c_str(), readable(reference).c_str(), ratio, goal,
            std::min(reporter.samples(pair.ours), reporter.samples(pair.reference)), spread.lo, spread.hi);
        if (oursCpu > 0 && referenceCpu > 0)
            std::printf("%-24s %10s  vs  %-24s %10s  ratio %.2f  (processor time)\n", "", readable(oursCpu).c_str(), "",
                readable(referenceCpu).c_str(), oursCpu / referenceCpu);
        const double oursFastest = reporter.fastest(pair.ours);
        const double referenceFastest = reporter.fastest(pair.reference);
        std::printf("%-24s %10s  vs  %-24s %10s  ratio %.2f  (fastest repetition)\n", "", readable(oursFastest).c_str(),
            "", readable(referenceFastest).c_str(), oursFastest / referenceFastest);
    }
    return 0;
}

} // namespace bench
