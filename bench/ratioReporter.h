// Google Benchmark's console output, shortened to the median and spread of each benchmark's
// repetitions, followed by the figures that matter: every cost as a ratio to the bounds
// measured in the same run, the side-by-side ratios first.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vellmar::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Median {
        double value = 0.0;  // over the repetitions
        double spread = 0.0; // interquartile range over median
    };

    void ReportRuns(const std::vector<Run>& runs) override;

    // The ratio tables, for the benchmarks that ran (a filter may have left some out).
    void printRatios(std::FILE* out, int width, int height) const;

private:
    struct Timing {
        Median seconds;                        // per iteration
        std::map<std::string, Median> counters;
        int repetitions = 0;
    };

    const Timing* find(const std::string& name) const;
    // numerator / denominator of the median times, or a negative number when either did not run.
    double ratio(const std::string& numerator, const std::string& denominator) const;
    // The median of a benchmark's counter, or nullptr.
    const Median* counter(const std::string& name, const std::string& counterName) const;
    void printBoundTable(std::FILE* out) const;
    void printCpuTable(std::FILE* out) const;
    void printSweeps(std::FILE* out) const;
    void printTargets(std::FILE* out) const;

    std::map<std::string, Timing> timings;
};

} // namespace vellmar::bench
