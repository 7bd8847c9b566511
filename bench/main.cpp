// vellmar-bench: the cost of the demo's frame and of its parts, each reported as a ratio to
// bounds measured side by side in the same run, so that the drift of a shared machine hits
// every figure alike. Google Benchmark's flags apply; --size WxH sets the picture size.
#include "bench/benchScene.h"
#include "bench/benchmarks.h"
#include "bench/ratioReporter.h"
#include "platform/allocatorSettings.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace vellmar;
using namespace vellmar::bench;

namespace {

constexpr int defaultWidth = 1024;
constexpr int defaultHeight = 768;
constexpr int maxSide = 8192;
// Interleaved repetitions by default: each benchmark's runs are spread over the whole session.
constexpr const char* defaultFlags[] = {"--benchmark_repetitions=8", "--benchmark_enable_random_interleaving=true"};

bool parseSize(std::string_view text, int& width, int& height)
{
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    const std::string w(text.substr(0, x));
    const std::string h(text.substr(x + 1));
    char* end = nullptr;
    width = int(std::strtol(w.c_str(), &end, 10));
    if (*end != '\0' || w.empty())
        return false;
    height = int(std::strtol(h.c_str(), &end, 10));
    return *end == '\0' && !h.empty() && width > 0 && height > 0 && width <= maxSide && height <= maxSide;
}

// Takes --size out of the arguments and puts the default flags in front of the rest, so that
// flags given on the command line win.
bool prepareArguments(int argc, char** argv, std::vector<char*>& arguments, int& width, int& height)
{
    arguments.push_back(argv[0]);
    for (const char* flag : defaultFlags)
        arguments.push_back(const_cast<char*>(flag));
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--size=")) {
            if (!parseSize(argument.substr(7), width, height))
                return false;
        } else if (argument == "--size") {
            if (i + 1 == argc || !parseSize(argv[++i], width, height))
                return false;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    arguments.push_back(nullptr);
    return true;
}

std::vector<std::uint8_t> pictureOf(const OffscreenContext& context)
{
    std::vector<std::uint8_t> rgba(std::size_t(context.width()) * context.height() * 4);
    context.readPixels(rgba.data());
    return rgba;
}

long differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    long count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
    return count;
}

// The vertex-buffer bound is only a bound if it draws the very picture drawSurface draws: checked,
// pixel for pixel, on every path and level before anything is timed.
bool boundsDrawTheSamePicture(BenchScene& scene, const SurfaceArrays (&bounds)[meshLevels])
{
    bool same = true;
    for (const int passes : {1, 2}) {
        for (int level = 0; level < meshLevels; ++level) {
            WaterSurface& surface = *scene.surfaces[level];
            selectPath(surface, passes);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            surface.drawSurface();
            const auto drawn = pictureOf(scene.context);
            selectPath(surface, passes);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            bounds[level].drawUploaded(surface);
            const long buffer = differingPixels(drawn, pictureOf(scene.context));
            if (buffer != 0) {
                std::fprintf(stderr, "vellmar-bench: %s %s: the vertex-buffer bound differs in %ld pixels\n",
                             pathNames[passes], levelNames[level], buffer);
                same = false;
            }
        }
    }
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    // The demo's allocator. Here it is also what makes the figures hold: under glibc's adaptive
    // thresholds, how much of Mesa's freed memory goes back to the kernel depends on the largest
    // block the process freed before, so a benchmark would depend on what ran before it.
    if (!fixAllocatorThresholds()) {
        std::fputs("vellmar-bench: glibc refuses the fixed allocator thresholds\n", stderr);
        return EXIT_FAILURE;
    }
    int width = defaultWidth;
    int height = defaultHeight;
    std::vector<char*> arguments;
    if (!prepareArguments(argc, argv, arguments, width, height)) {
        std::fputs("vellmar-bench: --size expects WIDTHxHEIGHT, each from 1 to 8192\n", stderr);
        return 2;
    }
    int count = int(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 2;

    BenchScene scene;
    std::string error;
    if (!openScene(scene, width, height, error)) {
        std::fprintf(stderr, "vellmar-bench: %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    static SurfaceArrays bounds[meshLevels];
    for (int level = 0; level < meshLevels; ++level) {
        if (!bounds[level].loadEntryPoints(eglGetProcAddress)) {
            std::fputs("vellmar-bench: the offscreen context lacks vertex buffer objects (GL 1.5)\n", stderr);
            return EXIT_FAILURE;
        }
        bounds[level].upload(*scene.surfaces[level]);
    }
    if (!boundsDrawTheSamePicture(scene, bounds))
        return EXIT_FAILURE;
    std::printf("Bounds checked: the vertex buffers draw drawSurface's picture pixel for pixel on every path and level.\n");
    std::printf("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    registerWaterBenchmarks();
    registerGlBenchmarks(scene, bounds);
    registerSweepBenchmarks(scene);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(stdout, width, height);
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
