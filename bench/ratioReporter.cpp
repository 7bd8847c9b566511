// Medians over interleaved repetitions, and the ratio tables printed after the run.
#include "bench/ratioReporter.h"

#include "bench/benchNames.h"
#include "bench/benchScene.h"

#include <algorithm>

namespace vellmar::bench {

namespace {

// Reduces each benchmark's repetitions to a median and a spread, then prints tables that set those
// figures against each other. ReportRuns fills the timings map batch by batch while the library
// runs, so printRatios has to come after the run. The table printers only read that map, through
// find, ratio and counter, which signal a missing figure with nullptr or a negative number. A
// benchmark that was filtered out therefore costs a row, a dash or a verdict, not the whole
// report.
constexpr double frameTarget = 1.10;      // a whole frame against its immediate-mode bound
constexpr double waterTarget = 0.01;      // simulation and mesh update, as a share of a frame
constexpr double percent = 100.0;

double secondsOf(const benchmark::BenchmarkReporter::Run& run)
{
    // The adjusted time is per iteration in the run's own display unit, so dividing by the units
    // per second undoes it: 12.5 ms / 1000 = 0.0125 s. Benchmarks shown in different units can
    // then be divided by one another.
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// Linear interpolation between the two nearest ranks of sorted values.
double quantile(const std::vector<double>& sorted, double q)
{
    // The values must be sorted and not empty, as size() - 1 would wrap round on an empty vector.
    // With 8 values and q = 0.75, at is 5.25: a quarter of the way from sorted[5] to sorted[6].
    const double at = q * double(sorted.size() - 1);
    const auto below = std::size_t(at);
    // Keeps the upper rank inside the vector when at lands on the last element, as it does for a
    // single value.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - double(below));
}

// Sorts the caller's vector in place, since quantile relies on the order. For {1, 2, 3, 4} the
// median is 2.5, the quartiles are 1.75 and 3.25, and the spread is 1.5 / 2.5 = 0.6.
RatioReporter::Median medianOf(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    RatioReporter::Median median;
    median.value = quantile(values, 0.5);
    // A zero median would divide by zero, so the spread then stays 0.
    if (median.value > 0.0)
        median.spread = (quantile(values, 0.75) - quantile(values, 0.25)) / median.value;
    return median;
}

// A negative value means the figure is missing and prints as a dash. The format must hold exactly
// one conversion for a double and bring its own leading space.
void printRatio(std::FILE* out, double value, const char* format)
{
    if (value < 0.0)
        std::fprintf(out, " %10s", "-");
    else
        std::fprintf(out, format, value);
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, std::map<std::string, std::vector<double>>> counters;
    for (const Run& run : runs) {
        // Aggregates are left out because the medians are worked out here from the single
        // repetitions; counting both would weigh the data twice. Failed runs have no usable time.
        if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
            // The function name is the name given at registration, without the suffixes the
            // library adds for options such as minimum time, so the tables can look it up with
            // benchName.
            const std::string& name = run.run_name.function_name;
            seconds[name].push_back(secondsOf(run));
            for (const auto& [counterName, value] : run.counters)
                counters[name][counterName].push_back(value.value);
        }
        // Of the aggregates only the median and the coefficient of variation reach the console. A
        // plain run is shown only when it is alone in its batch, so that a benchmark run once
        // still prints a line.
        if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" || run.aggregate_name == "cv"
                                              : runs.size() == 1)
            shown.push_back(run);
    }
    for (auto& [name, values] : seconds) {
        // A later batch with the same name replaces these figures rather than adding to them, so
        // all repetitions of a benchmark have to arrive in one call.
        Timing& timing = timings[name];
        timing.seconds = medianOf(values);
        timing.repetitions = int(values.size());
        for (auto& [counterName, counterValues] : counters[name])
            timing.counters[counterName] = medianOf(counterValues);
    }
    ConsoleReporter::ReportRuns(shown);
}

const RatioReporter::Timing* RatioReporter::find(const std::string& name) const
{
    const auto found = timings.find(name);
    return found == timings.end() ? nullptr : &found->second;
}

// Divides two medians taken over separate benchmarks, unlike the side-by-side counters, whose
// ratios are formed within a round. A denominator of zero counts as missing too.
double RatioReporter::ratio(const std::string& numerator, const std::string& denominator) const
{
    const Timing* a = find(numerator);
    const Timing* b = find(denominator);
    if (a == nullptr || b == nullptr || b->seconds.value <= 0.0)
        return -1.0;
    return a->seconds.value / b->seconds.value;
}

// A benchmark that did not run and one without this counter look the same to the caller: both give
// nullptr.
const RatioReporter::Median* RatioReporter::counter(const std::string& name, const std::string& counterName) const
{
    const Timing* timing = find(name);
    if (timing == nullptr)
        return nullptr;
    const auto found = timing->counters.find(counterName);
    return found == timing->counters.end() ? nullptr : &found->second;
}

void RatioReporter::printRatios(std::FILE* out, int width, int height) const
{
    // The heading quotes the largest repetition count of any benchmark, and 0 if nothing was
    // recorded.
    int repetitions = 0;
    for (const auto& [name, timing] : timings)
        repetitions = std::max(repetitions, timing.repetitions);
    std::fprintf(out,
                 "\nRatios at %dx%d, medians of %d interleaved repetitions (spread: interquartile range / median).\n"
                 "Bounds: drawSurface on a surface whose arrays hold still, in immediate mode (imm), and the\n"
                 "same passes from vertex buffers uploaded once (vbo); empty: clear + glFinish. Every picture\n"
                 "ends with glFinish.\n",
                 width, height, repetitions);
    printBoundTable(out);
    printCpuTable(out);
    printSweeps(out);
    printTargets(out);
}

void RatioReporter::printBoundTable(std::FILE* out) const
{
    const char* const columns[] = {frameVsImmediate, frameVsBuffer, immediateVsBuffer, immediateVsEmpty};
    std::fprintf(out, "\nSide by side, frame after frame:\n%-10s %-7s", "path", "level");
    for (const char* column : columns)
        std::fprintf(out, " %10s", column);
    std::fprintf(out, " %10s %10s %10s %10s\n", "water %", "water us", "frame ms", "spread");
    for (const int passes : {1, 2}) {
        for (int level = meshLevels - 1; level >= 0; --level) {
            const std::string name = benchName(sideBySideName, pathNames[passes], levelNames[level]);
            if (find(name) == nullptr)
                continue;
            std::fprintf(out, "%-10s %-7s", pathNames[passes], levelNames[level]);
            for (const char* column : columns) {
                const Median* value = counter(name, column);
                // The comparison is of addresses, not text; it picks two decimals for the ratio to
                // the empty frame and three for the others.
                printRatio(out, value ? value->value : -1.0, column == immediateVsEmpty ? " %10.2f" : " %10.3f");
            }
            const Median* water = counter(name, waterShare);
            printRatio(out, water ? water->value * percent : -1.0, " %10.3f");
            const Median* waterTime = counter(name, waterMicroseconds);
            printRatio(out, waterTime ? waterTime->value : -1.0, " %10.1f");
            const Median* frameTime = counter(name, frameMilliseconds);
            printRatio(out, frameTime ? frameTime->value : -1.0, " %10.2f");
            // Each repetition's counter is already a median over its rounds, so this spread shows
            // how far whole repetitions disagree, not single rounds.
            const Median* frame = counter(name, frameVsImmediate);
            printRatio(out, frame ? frame->spread : -1.0, " %10.3f");
            std::fputc('\n', out);
        }
    }
    std::fputs("water %: the frame's own advanceWater (pokes, step, mesh update) as a share of that frame;\n"
               "water us and frame ms: the two times, medians over the rounds. The water is one core's work,\n"
               "the frame mostly llvmpipe's rasteriser threads': the share grows as the frame gets faster\n"
               "(more cores, fewer pixels, a GPU) and with the cache the water finds after the drawing;\n"
               "spread: of frame/imm\n",
               out);
}

void RatioReporter::printCpuTable(std::FILE* out) const
{
    // pathNames is indexed by the number of passes, so 1 is the one-pass path; level 2 is the
    // dense one.
    const std::string frame = benchName(frameName, pathNames[1], levelNames[2]);
    const std::string immediate = benchName(drawSurfaceName, pathNames[1], levelNames[2]);
    const std::string parts[] = {
        stepName,
        benchName(updateMeshName, levelNames[1]),
        benchName(updateMeshName, levelNames[2]),
        benchName(advanceWaterName, levelNames[1]),
        benchName(advanceWaterName, levelNames[2]),
    };
    std::fprintf(out, "\nThe water alone, no GL, warm caches (ratios of medians):\n");
    std::fprintf(out, "%-20s %14s %14s %10s %8s\n", "", "% of frame", "% of imm", "x empty", "spread");
    std::fprintf(out, "%-20s %14s %14s\n", "", "onePass/dense", "onePass/dense");
    for (const std::string& part : parts) {
        const Timing* timing = find(part);
        if (timing == nullptr)
            continue;
        std::fprintf(out, "%-20s", part.c_str());
        const double ofFrame = ratio(part, frame);
        const double ofBound = ratio(part, immediate);
        // A missing bound is passed on unscaled, so it still prints as a dash; a ratio of 0.0085
        // becomes 0.8500.
        printRatio(out, ofFrame < 0.0 ? ofFrame : ofFrame * percent, "     %10.4f");
        printRatio(out, ofBound < 0.0 ? ofBound : ofBound * percent, "     %10.4f");
        printRatio(out, ratio(part, emptyFrameName), " %10.4f");
        std::fprintf(out, " %8.3f\n", timing->seconds.spread);
    }
}

void RatioReporter::printSweeps(std::FILE* out) const
{
    if (const Timing* levels = find(levelSweepName)) {
        std::fprintf(out, "\nThe frame on every level and path, side by side (time relative to onePass/dense):\n");
        for (const int passes : {1, 2}) {
            for (int level = meshLevels - 1; level >= 0; --level) {
                // The sweep is one benchmark with a counter per configuration, so this key must be
                // built exactly as registerSweepBenchmarks builds it.
                const auto found = levels->counters.find(benchName(pathNames[passes], levelNames[level]));
                if (found != levels->counters.end())
                    std::fprintf(out, "  %-18s %8.3f\n", found->first.c_str(), found->second.value);
            }
        }
    }
    if (const Timing* sizes = find(sizeSweepName)) {
        std::fprintf(out, "\nThe dense one-pass frame at every window size, side by side (time relative to "
                          "1024x768):\n");
        // The map orders its keys as text, which puts 1024x768 before 640x480, so the entries are
        // sorted again by pixel count. The pointers stay valid because nothing changes timings
        // here.
        std::vector<std::pair<long, const std::pair<const std::string, Median>*>> bySize;
        for (const auto& entry : sizes->counters) {
            int width = 0;
            int height = 0;
            // Only counters whose names read as width x height become rows.
            if (std::sscanf(entry.first.c_str(), "%dx%d", &width, &height) == 2)
                bySize.emplace_back(long(width) * height, &entry);
        }
        std::sort(bySize.begin(), bySize.end());
        // For 640x480 the last column is 307200 / 786432 = 0.39.
        for (const auto& [pixels, entry] : bySize)
            std::fprintf(out, "  %-18s %8.3f   %5.2f x the pixels\n", entry->first.c_str(), entry->second.value,
                         double(pixels) / (1024.0 * 768.0));
    }
}

void RatioReporter::printTargets(std::FILE* out) const
{
    const std::string name = benchName(sideBySideName, pathNames[1], levelNames[2]);
    const Median* frame = counter(name, frameVsImmediate);
    const Median* water = counter(name, waterShare);
    std::fputc('\n', out);
    if (frame != nullptr)
        std::fprintf(out, "target: a dense one-pass frame within %.2f x its immediate-mode bound: %.3f x, %s\n",
                     frameTarget, frame->value, frame->value <= frameTarget ? "met" : "MISSED");
    const Median* waterTime = counter(name, waterMicroseconds);
    const Median* frameTime = counter(name, frameMilliseconds);
    // The verdict rests on the median of the per-round shares, so it can differ slightly from the
    // quotient of the two times printed beside it. A share of 0.0085 prints as 0.850 % and meets
    // the 1 % target; the limit itself still counts as met.
    if (water != nullptr && waterTime != nullptr && frameTime != nullptr)
        std::fprintf(out, "target: simulation + mesh update at most %.0f %% of that frame: %.3f %% (%.1f us of %.2f ms), %s\n",
                     waterTarget * percent, water->value * percent, waterTime->value, frameTime->value,
                     water->value <= waterTarget ? "met" : "MISSED");
}

} // namespace vellmar::bench
