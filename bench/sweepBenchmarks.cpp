// The demo's frame across levels and paths, and across window sizes, side by side: each round
// draws a frame of every configuration in rotating order, and each is reported as the median
// over the rounds of its time relative to the first configuration's in the same round.
// Smaller windows are viewports of the one offscreen surface, with the scissor on so the clear
// covers only them as well.
#include "bench/benchNames.h"
#include "bench/benchmarks.h"

#include "frame/frame.h"
#include "frame/view.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vellmar::bench {

namespace {

constexpr double sweepSeconds = 2.0; // per repetition; a round is many frames
constexpr std::size_t maxRounds = 1024;
constexpr int settlingFrames = 2;    // per configuration and round, untimed
constexpr int timedFrames = 2;

struct Size {
    int width;
    int height;
};

constexpr Size referenceSize = {1024, 768};
constexpr Size windowSizes[] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                                {1280, 1024}, {1600, 900}, {1920, 1080}};

struct Configuration {
    std::string name; // the counter it is reported under
    int level;
    int passes;
    Size size;
};

class Sweep {
public:
    Sweep(BenchScene& scene, std::vector<Configuration> configurations)
        : scene(scene), configurations(std::move(configurations))
    {
    }

    void run(benchmark::State& state)
    {
        const std::size_t count = configurations.size();
        std::vector<std::vector<double>> seconds(count);
        for (auto& times : seconds)
            times.reserve(maxRounds);
        glEnable(GL_SCISSOR_TEST);
        std::size_t first = 0;
        for (auto _ : state) {
            const bool kept = seconds[0].size() < maxRounds;
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t i = (first + k) % count;
                const double time = frameSeconds(configurations[i]);
                if (kept)
                    seconds[i].push_back(time);
            }
            first = (first + 1) % count;
        }
        glDisable(GL_SCISSOR_TEST);
        reshapeView(scene.state, scene.context.width(), scene.context.height());
        for (std::size_t i = 0; i < count; ++i)
            state.counters[configurations[i].name] = medianRatio(seconds[i], seconds[0]);
    }

private:
    using Clock = std::chrono::steady_clock;

    // A few frames of the configuration settle the GL's buffers and caches to it, as in a demo
    // that draws the same frame over and over; only the frames after them are timed.
    double frameSeconds(const Configuration& configuration)
    {
        WaterSurface& surface = *scene.surfaces[configuration.level];
        selectPath(surface, configuration.passes);
        reshapeView(scene.state, configuration.size.width, configuration.size.height);
        glScissor(0, 0, configuration.size.width, configuration.size.height);
        for (int frame = 0; frame < settlingFrames; ++frame) {
            runFrame(surface, scene.state);
            glFinish();
        }
        const auto start = Clock::now();
        for (int frame = 0; frame < timedFrames; ++frame) {
            runFrame(surface, scene.state);
            glFinish();
        }
        return std::chrono::duration<double>(Clock::now() - start).count() / timedFrames;
    }

    static double medianRatio(const std::vector<double>& times, const std::vector<double>& reference)
    {
        std::vector<double> ratios;
        for (std::size_t round = 0; round < times.size() && round < reference.size(); ++round)
            ratios.push_back(times[round] / reference[round]);
        if (ratios.empty())
            return 0.0;
        std::sort(ratios.begin(), ratios.end());
        const std::size_t middle = ratios.size() / 2;
        return ratios.size() % 2 != 0 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2.0;
    }

    BenchScene& scene;
    std::vector<Configuration> configurations; // the first is the reference
};

std::string sizeName(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void registerSweep(std::vector<Sweep>& sweeps, BenchScene& scene, const char* name,
                   std::vector<Configuration> configurations)
{
    Sweep& sweep = sweeps.emplace_back(scene, std::move(configurations));
    benchmark::RegisterBenchmark(name, [&sweep](benchmark::State& run) { sweep.run(run); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(sweepSeconds);
}

} // namespace

void registerSweepBenchmarks(BenchScene& scene)
{
    static std::vector<Sweep> sweeps; // owned for the whole run; never resized after this
    sweeps.reserve(2);

    const Size here = {scene.context.width(), scene.context.height()};
    std::vector<Configuration> levels;
    for (const int passes : {1, 2})
        for (int level = meshLevels - 1; level >= 0; --level)
            levels.push_back({benchName(pathNames[passes], levelNames[level]), level, passes, here});
    registerSweep(sweeps, scene, levelSweepName, std::move(levels));

    // The dense one-pass frame at every window size the surface holds, 1024 x 768 first.
    std::vector<Configuration> sizes;
    const auto fits = [&](Size size) { return size.width <= here.width && size.height <= here.height; };
    if (fits(referenceSize))
        sizes.push_back({sizeName(referenceSize), 2, 1, referenceSize});
    for (const Size size : windowSizes)
        if (fits(size) && !(size.width == referenceSize.width && size.height == referenceSize.height))
            sizes.push_back({sizeName(size), 2, 1, size});
    if (sizes.size() > 1)
        registerSweep(sweeps, scene, sizeSweepName, std::move(sizes));
}

} // namespace vellmar::bench
