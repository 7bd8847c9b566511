// The water alone, without GL: one simulation step, one mesh update, and the whole of
// advanceWater (pokes, step, mesh update) at the coarse and dense levels.
#include "bench/benchNames.h"
#include "bench/benchmarks.h"

#include "frame/frame.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace vellmar::bench {

namespace {

constexpr double minSeconds = 0.1; // per repetition
constexpr int warmFrames = 100;    // ripples everywhere, as in a running demo
constexpr int coarseLevel = 1;
constexpr int denseLevel = 2;

std::unique_ptr<WaterSurface> disturbedWater(int level)
{
    auto surface = std::make_unique<WaterSurface>(level, WithoutGraphics{});
    FrameState state;
    for (int frame = 0; frame < warmFrames; ++frame)
        advanceWater(*surface, state);
    return surface;
}

void setUp(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(minSeconds);
}

} // namespace

void registerWaterBenchmarks()
{
    // Owned here for the whole run: the benchmarks run after registration returns.
    static std::unique_ptr<WaterSurface> surfaces[] = {disturbedWater(coarseLevel), disturbedWater(denseLevel)};
    static FrameState state;

    setUp(benchmark::RegisterBenchmark(stepName, [](benchmark::State& run) {
        WaterSurface& surface = *surfaces[1];
        for (auto _ : run)
            surface.step();
    }));
    for (const int level : {coarseLevel, denseLevel}) {
        WaterSurface& surface = *surfaces[level == coarseLevel ? 0 : 1];
        setUp(benchmark::RegisterBenchmark(benchName(updateMeshName, levelNames[level]).c_str(),
                                           [&surface](benchmark::State& run) {
                                               for (auto _ : run)
                                                   surface.updateMesh();
                                           }));
        setUp(benchmark::RegisterBenchmark(benchName(advanceWaterName, levelNames[level]).c_str(),
                                           [&surface](benchmark::State& run) {
                                               for (auto _ : run)
                                                   advanceWater(surface, state);
                                           }));
    }
}

} // namespace vellmar::bench
