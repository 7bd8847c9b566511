// The GL benchmarks, every one a whole picture finished with glFinish on the shared scene: the
// demo's frame (runFrame) and its two bounds on each path and level (drawSurface alone on a
// surface whose arrays hold still, and the same passes from vertex buffers uploaded once), and
// the empty frame; then all of them side by side.
#include "bench/benchNames.h"
#include "bench/benchmarks.h"

#include "frame/frame.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace vellmar::bench {

namespace {

constexpr double minSeconds = 0.3;        // per repetition; a dense frame takes tens of milliseconds
constexpr double sideBySideSeconds = 0.6; // per repetition, for five pictures a round

void setUp(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(minSeconds);
}

void clear()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void registerLevel(BenchScene& scene, int level, int passes, const SurfaceArrays& bound)
{
    WaterSurface& surface = *scene.surfaces[level];
    const std::string path = pathNames[passes];
    const std::string name = levelNames[level];

    setUp(benchmark::RegisterBenchmark(benchName(drawSurfaceName, path, name).c_str(),
                                       [&surface, passes](benchmark::State& run) {
                                           selectPath(surface, passes);
                                           for (auto _ : run) {
                                               clear();
                                               surface.drawSurface();
                                               glFinish();
                                           }
                                       }));
    setUp(benchmark::RegisterBenchmark(benchName(frameName, path, name).c_str(),
                                       [&surface, &scene, passes](benchmark::State& run) {
                                           selectPath(surface, passes);
                                           for (auto _ : run) {
                                               runFrame(surface, scene.state);
                                               glFinish();
                                           }
                                       }));
    setUp(benchmark::RegisterBenchmark(benchName(drawArraysName, path, name).c_str(),
                                       [&surface, &bound, passes](benchmark::State& run) {
                                           selectPath(surface, passes);
                                           for (auto _ : run) {
                                               clear();
                                               bound.drawUploaded(surface);
                                               glFinish();
                                           }
                                       }));
}

// Every variant of one path and level in turn, each timed apart, the order rotating by one
// every round. Each ratio is taken within a round, between pictures drawn moments apart, and
// the run's counter is the median over its rounds: a burst of load from elsewhere spoils a
// round or two, not the figure.
class SideBySide {
public:
    SideBySide(BenchScene& scene, WaterSurface& surface, const SurfaceArrays& bound, int passes)
        : scene(scene), surface(surface), bound(bound), passes(passes)
    {
    }

    void run(benchmark::State& state)
    {
        selectPath(surface, passes);
        std::vector<Round> rounds;
        rounds.reserve(maxRounds);
        int first = 0;
        for (auto _ : state) {
            Round round;
            for (int k = 0; k < variantCount; ++k)
                runVariant((first + k) % variantCount, round);
            first = (first + 1) % variantCount;
            if (rounds.size() < maxRounds)
                rounds.push_back(round);
        }
        state.counters[frameVsImmediate] = medianRatio(rounds, &Round::frame, &Round::immediate);
        state.counters[frameVsBuffer] = medianRatio(rounds, &Round::frame, &Round::buffer);
        state.counters[immediateVsBuffer] = medianRatio(rounds, &Round::immediate, &Round::buffer);
        state.counters[immediateVsEmpty] = medianRatio(rounds, &Round::immediate, &Round::empty);
        state.counters[waterShare] = medianRatio(rounds, &Round::water, &Round::frame);
        // The share's two sides: the water's time is one core's work, the frame's shrinks with
        // the cores llvmpipe's rasteriser has.
        state.counters[waterMicroseconds] = medianTime(rounds, &Round::water) * microseconds;
        state.counters[frameMilliseconds] = medianTime(rounds, &Round::frame) * milliseconds;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int variantCount = 4;
    static constexpr std::size_t maxRounds = 4096; // far more than a repetition's time allows

    struct Round {
        double empty = 0.0; // seconds
        double immediate = 0.0; // drawSurface on the still surface
        double buffer = 0.0;
        double frame = 0.0;
        double water = 0.0; // the frame's advanceWater alone
    };

    static constexpr double microseconds = 1e6; // a second in them
    static constexpr double milliseconds = 1e3;

    static double median(std::vector<double>& values)
    {
        if (values.empty())
            return 0.0;
        const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        if (values.size() % 2 != 0)
            return *middle;
        return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
    }

    static double medianRatio(const std::vector<Round>& rounds, double Round::*numerator, double Round::*denominator)
    {
        std::vector<double> ratios;
        for (const Round& round : rounds)
            ratios.push_back(round.*numerator / round.*denominator);
        return median(ratios);
    }

    static double medianTime(const std::vector<Round>& rounds, double Round::*part)
    {
        std::vector<double> times;
        for (const Round& round : rounds)
            times.push_back(round.*part);
        return median(times);
    }

    static double since(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    void runVariant(int variant, Round& round)
    {
        const auto start = Clock::now();
        switch (variant) {
        case 0:
            clear();
            glFinish();
            round.empty += since(start);
            break;
        case 1:
            clear();
            surface.drawSurface();
            glFinish();
            round.immediate += since(start);
            break;
        case 2:
            clear();
            bound.drawUploaded(surface);
            glFinish();
            round.buffer += since(start);
            break;
        default:
            advanceWater(surface, scene.state);
            round.water += since(start);
            drawWater(surface);
            glFinish();
            round.frame += since(start);
            break;
        }
    }

    BenchScene& scene;
    WaterSurface& surface;
    const SurfaceArrays& bound;
    int passes;
};

} // namespace

void registerGlBenchmarks(BenchScene& scene, const SurfaceArrays (&bounds)[meshLevels])
{
    setUp(benchmark::RegisterBenchmark(emptyFrameName, [](benchmark::State& run) {
        for (auto _ : run) {
            clear();
            glFinish();
        }
    }));
    for (const int passes : {1, 2})
        for (int level = meshLevels - 1; level >= 0; --level)
            registerLevel(scene, level, passes, bounds[level]);

    static std::vector<SideBySide> sideBySide; // owned for the whole run; never resized after this
    sideBySide.reserve(2 * meshLevels);
    for (const int passes : {1, 2}) {
        for (int level = meshLevels - 1; level >= 0; --level) {
            SideBySide& runner = sideBySide.emplace_back(scene, *scene.surfaces[level], bounds[level], passes);
            benchmark::RegisterBenchmark(benchName(sideBySideName, pathNames[passes], levelNames[level]).c_str(),
                                         [&runner](benchmark::State& run) { runner.run(run); })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(sideBySideSeconds);
        }
    }
}

} // namespace vellmar::bench
