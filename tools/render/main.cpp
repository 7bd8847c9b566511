// vellmar-render: the demo's water without a display. An offscreen EGL context stands in for
// the window; the frame cycle, the view and the pointer rules are the demo's own, driven by a
// script of drags and spin instead of the mouse.
#include "app/allocatorSettings.h"
#include "app/appState.h"
#include "app/frame.h"
#include "app/frameClock.h"
#include "app/pointer.h"
#include "app/programLayout.h"
#include "app/view.h"
#include "render/multitexture.h"
#include "render/offscreenContext.h"
#include "tools/render/frameOutputs.h"
#include "tools/render/mapsLocation.h"
#include "tools/render/progressLine.h"
#include "tools/render/renderOptions.h"
#include "tools/render/stopSignals.h"
#include "water/waterSurface.h"

#include <EGL/egl.h>
#include <GL/gl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using namespace vellmar;
namespace fs = std::filesystem;

namespace {

constexpr int usageStatus = 2;

int failWith(const std::string& text, int status = EXIT_FAILURE)
{
    std::fprintf(stderr, "vellmar-render: %s\n", text.c_str());
    return status;
}

// The maps when no --maps is given and the clip module lie where this binary's installation keeps
// them (app/programLayout.h).
std::string defaultDataDirectory()
{
    return dataDirectory(thisProgram, executablePath()).string();
}

fs::path clipModulePath()
{
    return moduleDirectory(thisProgram, executablePath()) / VELLMAR_CLIP_MODULE_NAME;
}

// The state between two frames of the pointer script: a drag begins with a press and a
// motion before its first frame and ends with a passive motion after its last, as in the demo.
void pointerBeforeFrame(AppState& state, const ScriptedDrag* drag, int frame)
{
    if (drag != nullptr && drag->firstFrame == frame) {
        applyMouseButton(state, leftButton);
        applyMotion(state, drag->x, drag->y);
    }
}

// The scripted fingers on the water in this frame, in the order the command line gave them.
void fingersBeforeFrame(AppState& state, const std::vector<ScriptedDrag>& fingers, int frame)
{
    FingerPosition positions[maxFingers];
    int count = 0;
    for (const ScriptedDrag& finger : fingers)
        if (finger.firstFrame <= frame && frame <= finger.lastFrame && count < maxFingers)
            positions[count++] = {finger.x, finger.y};
    applyFingers(state, positions, count);
}

const char* levelName(int level)
{
    return level == 2 ? "dense" : level == 1 ? "coarse" : "sparse";
}

// --benchmark: the time of each stage of the frame, summed over the timed frames.
struct StageTimes {
    using Clock = std::chrono::steady_clock;
    static constexpr int count = 4;
    static constexpr const char* names[count] = {"simulation", "mesh update", "drawing", "glFinish"};
    Clock::duration stage[count] = {};
};

// The frame of the loop below in its stages, each timed apart: the same calls in the same
// order as runSteppedFrame. The spin, a matrix product, counts with the simulation it precedes.
void runTimedFrame(WaterSurface& surface, AppState& state, int steps, StageTimes& times)
{
    using Clock = StageTimes::Clock;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        spinView(state);
        stepWater(surface, state);
    }
    const Clock::time_point stepped = Clock::now();
    surface.updateMesh();
    const Clock::time_point meshed = Clock::now();
    drawWater(surface);
    const Clock::time_point drawn = Clock::now();
    glFinish();
    const Clock::time_point finished = Clock::now();
    times.stage[0] += stepped - start;
    times.stage[1] += meshed - stepped;
    times.stage[2] += drawn - meshed;
    times.stage[3] += finished - drawn;
}

void printStageShares(const StageTimes& times, int frames)
{
    StageTimes::Clock::duration total{};
    for (const auto& stage : times.stage)
        total += stage;
    const double totalSeconds = std::chrono::duration<double>(total).count();
    std::printf("Share of the frame time by stage, over %d frames (the first, which compiles llvmpipe's shaders, "
                "not counted):\n",
                frames);
    for (int i = 0; i < StageTimes::count; ++i) {
        const double seconds = std::chrono::duration<double>(times.stage[i]).count();
        std::printf("  %-12s %8.3f %%  %9.4f ms a frame\n", StageTimes::names[i],
                    totalSeconds > 0.0 ? 100.0 * seconds / totalSeconds : 0.0, 1000.0 * seconds / frames);
    }
}

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    const std::string dataDirectory = defaultDataDirectory();
    if (!parseRenderOptions(argc, argv, options, error))
        return failWith(error, usageStatus);
    if (options.showHelp) {
        std::fputs(renderUsage().c_str(), stdout);
        return EXIT_SUCCESS;
    }
    // As the demo runs, unless asked not to. Nothing large has been allocated yet, so this is in
    // time; should glibc refuse, the frames are only slower.
    if (!options.adaptiveAllocator)
        fixAllocatorThresholds();

    // Paths are made absolute here, before the change of directory below; the clip's encoder is
    // opened now, so that a clip that cannot be written is refused before the first frame.
    catchStopSignals();
    FrameOutputs outputs;
    if (!outputs.open(options, clipModulePath(), error))
        return failWith(error);
    const MapsLocation location = locateMaps(options.mapsDirectory, dataDirectory);
    if (location.directory)
        std::printf("Maps: map1.dat and map2.dat from %s\n", location.directory->c_str());
    // A user whose own maps are passed over must not take the default ones for theirs.
    if (!location.unusedHere.empty()) {
        std::error_code ignored;
        std::printf("Not using the map files in the current directory %s: %s\n",
                    fs::current_path(ignored).c_str(), location.unusedHere.c_str());
    }
    std::fflush(stdout);
    if (!location.directory)
        return failWith(location.error);
    const fs::path& maps = *location.directory;

    OffscreenContext context;
    if (!context.open(options.width, options.height))
        return failWith(context.failure());
    // Two passes: the entry points stay null, so the surface's set-up picks the two-pass path.
    if (options.passes == 1) {
        loadMultitextureEntryPoints(eglGetProcAddress);
        if (!multitextureEntryPointsLoaded())
            return failWith(std::string("--passes 1: this OpenGL context (")
                            + reinterpret_cast<const char*>(glGetString(GL_RENDERER))
                            + ") lacks GL_ARB_multitexture; use --passes 2");
    }

    // The surface loads map1.dat and map2.dat from the working directory.
    std::error_code failure;
    fs::current_path(maps, failure);
    if (failure)
        return failWith("cannot change into " + maps.string() + ": " + failure.message());
    const std::unique_ptr<WaterSurface> surface(createSurface(options.meshLevel));
    if ((surface->multitexture != 0) != (options.passes == 1))
        return failWith("--passes 1: this OpenGL context is drawn in two passes; use --passes 2");

    AppState state;
    state.surface = surface.get();
    // Virtual time: a tick is one frame of the sequence.
    state.frameClock = FrameClock(options.stepsPerSecond, options.framesPerSecond);
    reshapeView(state, options.width, options.height);
    if (options.startAngle != 0.0f) {
        state.rotationStep = options.startAngle;
        spinView(state);
    }

    std::chrono::steady_clock::duration drawing{};
    StageTimes stages;
    StageTimes warmUp;
    std::size_t nextDrag = 0;
    const auto loopStart = std::chrono::steady_clock::now();
    ProgressLine progress(options.frames);
    for (int frame = 1; frame <= options.frames; ++frame) {
        if (const int signal = stopSignal(); signal != 0) {
            progress.clear();
            outputs.abandon();
            std::fprintf(stderr, "vellmar-render: stopped by %s before frame %d%s\n",
                         signal == SIGINT ? "SIGINT" : "SIGTERM", frame,
                         options.videoPath.empty() ? "" : "; no clip written");
            endBySignal(signal);
        }
        const ScriptedDrag* drag = nextDrag < options.drags.size() ? &options.drags[nextDrag] : nullptr;
        pointerBeforeFrame(state, drag, frame);
        fingersBeforeFrame(state, options.fingers, frame);
        // A passive motion ends a drag and the spin alike; the scripted spin holds throughout.
        state.rotationStep = options.spinStep;

        const int steps = state.frameClock.stepsFor(1);
        const auto start = std::chrono::steady_clock::now();
        if (options.benchmark) {
            runTimedFrame(*surface, state, steps, frame == 1 ? warmUp : stages);
        } else {
            runSteppedFrame(*surface, state, steps);
            glFinish(); // the frame counts once the rasteriser is done with it
        }
        if (!options.benchmark || frame > 1)
            drawing += std::chrono::steady_clock::now() - start;

        if (!outputs.take(frame, context, error)) {
            progress.clear();
            outputs.abandon();
            return failWith(error);
        }
        if (drag != nullptr && drag->lastFrame == frame) {
            applyPassiveMotion(state);
            ++nextDrag;
        }
        progress.update(frame);
    }

    const bool finished = outputs.finish(error);
    progress.clear();
    if (!finished)
        return failWith(error);
    const double allSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();

    const double seconds = std::chrono::duration<double>(drawing).count();
    const int timed = options.benchmark ? options.frames - 1 : options.frames;
    std::printf("%d frames of %dx%d, %s mesh, %s: %.2f s, %.1f frames per second (%s not counted)\n",
                options.frames, options.width, options.height, levelName(options.meshLevel),
                options.passes == 1 ? "one pass" : "two passes", seconds, seconds > 0.0 ? timed / seconds : 0.0,
                options.benchmark ? "saving and the first frame" : "saving");
    if (options.benchmark)
        printStageShares(stages, timed);
    if (outputs.wantsFrames())
        std::printf("With reading back, saving and encoding: %.2f s, %.2f ms a frame\n", allSeconds,
                    1000.0 * allSeconds / options.frames);
    outputs.report();
    return EXIT_SUCCESS;
}
