// vellmar-render: the demo's water without a display. An offscreen EGL context stands in for
// the window; the frame cycle, the view and the pointer rules are the demo's own, driven by a
// script of drags and spin instead of the mouse.
#include "board/drawingPath.h"
#include "files/standardOutput.h"
#include "files/wholeFile.h"
#include "frame/frame.h"
#include "frame/frameClock.h"
#include "frame/frameState.h"
#include "frame/pointer.h"
#include "frame/view.h"
#include "offscreen/offscreenContext.h"
#include "platform/allocatorSettings.h"
#include "platform/programLayout.h"
#include "platform/programVersion.h"
#include "programs/render/frameOutputs.h"
#include "programs/render/mapsLocation.h"
#include "programs/render/progressLine.h"
#include "programs/render/renderOptions.h"
#include "programs/render/stageTimes.h"
#include "programs/render/stopSignals.h"
#include "render/multitexture.h"
#include "water/waterSurface.h"

#include <EGL/egl.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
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
// them (platform/programLayout.h).
std::string defaultDataDirectory()
{
    return dataDirectory(thisProgram, executablePath()).string();
}

fs::path clipModulePath()
{
    return moduleDirectory(thisProgram, executablePath()) / VELLMAR_CLIP_MODULE_NAME;
}

// Reads the maps into surface and names their directory on standard output; nothing when no
// directory has them whole.
std::optional<fs::path> loadMapsInto(WaterSurface& surface, const RenderOptions& options,
                                     const std::string& dataDirectory, std::string& error)
{
    const MapsReading reading = options.drawBrokenMaps ? MapsReading::asTheDemo : MapsReading::wholeOnly;
    const MapsLocation location = loadMaps(options.mapsDirectory, dataDirectory, reading, surface);
    if (location.directory)
        std::printf("Maps: map1.dat and map2.dat from %s\n", location.directory->c_str());
    // A user whose own maps are passed over must not take the default ones for theirs.
    if (!location.unusedHere.empty()) {
        std::error_code ignored;
        std::printf("Not using the map files in the current directory %s: %s\n", fs::current_path(ignored).c_str(),
                    location.unusedHere.c_str());
    }
    std::fflush(stdout);
    error = location.error;
    return location.directory;
}

// ---- Stopping ---------------------------------------------------------------------------------

// What a stop by a signal leaves: the PNG frames written so far, no clip, no temporary file.
[[noreturn]] void stopBy(int signal, const std::string& when, FrameOutputs& outputs, ProgressLine& progress,
                         const RenderOptions& options)
{
    progress.clear();
    outputs.abandon();
    std::fprintf(stderr, "vellmar-render: stopped by %s %s%s\n", signalName(signal), when.c_str(),
                 options.videoPath.empty() ? "" : "; no clip written");
    endBySignal(signal);
}

// ---- The frames -------------------------------------------------------------------------------

// The state between two frames of the pointer script: a drag begins with a press and a
// motion before its first frame and ends with a passive motion after its last, as in the demo.
void pointerBeforeFrame(FrameState& state, const ScriptedDrag* drag, int frame)
{
    if (drag != nullptr && drag->firstFrame == frame) {
        applyMouseButton(state, leftButton);
        applyMotion(state, drag->x, drag->y);
    }
}

// The scripted fingers on the water in this frame, in the order the command line gave them.
void fingersBeforeFrame(FrameState& state, const std::vector<ScriptedDrag>& fingers, int frame)
{
    FingerPosition positions[maxFingers];
    int count = 0;
    for (const ScriptedDrag& finger : fingers)
        if (finger.firstFrame <= frame && frame <= finger.lastFrame && count < maxFingers)
            positions[count++] = {finger.x, finger.y};
    applyFingers(state, positions, count);
}

FrameState startingState(const RenderOptions& options)
{
    FrameState state;
    // Virtual time: a tick is one frame of the sequence.
    state.frameClock = FrameClock(options.stepsPerSecond, options.framesPerSecond);
    state.rain = startRain(options.dropsPerSecond, options.rainSeed);
    state.viewFit = options.fit;
    reshapeView(state, options.width, options.height);
    if (options.startAngle != 0.0f) {
        state.rotationStep = options.startAngle;
        spinView(state);
    }
    return state;
}

struct RenderTimes {
    std::chrono::steady_clock::duration drawing{}; // the frame cycle and glFinish, saving left out
    StageTimes stages;                             // --benchmark: every frame but the first
    StageTimes warmUp;                             // --benchmark: the first
};

// The frame cycle and glFinish, the frame's stages timed apart with --benchmark.
void drawFrame(WaterSurface& surface, FrameState& state, int steps, bool benchmark, StageTimes& stages)
{
    if (!benchmark) {
        runSteppedFrame(surface, state, steps);
        glFinish(); // the frame counts once the rasteriser is done with it
        return;
    }
    StageTimer timer(stages);
    runSteppedFrame(surface, state, steps, timer);
    glFinish();
    timer.finished();
}

// Every frame, drawn and handed to the outputs; ends the process on a stop signal.
bool renderFrames(WaterSurface& surface, const RenderOptions& options, const OffscreenContext& context,
                  FrameOutputs& outputs, ProgressLine& progress, RenderTimes& times, std::string& error)
{
    FrameState state = startingState(options);
    std::size_t nextDrag = 0;
    for (int frame = 1; frame <= options.frames; ++frame) {
        if (const int signal = stopSignal(); signal != 0)
            stopBy(signal, "before frame " + std::to_string(frame), outputs, progress, options);
        const ScriptedDrag* drag = nextDrag < options.drags.size() ? &options.drags[nextDrag] : nullptr;
        pointerBeforeFrame(state, drag, frame);
        fingersBeforeFrame(state, options.fingers, frame);
        // A passive motion ends a drag and the spin alike; the scripted spin holds throughout.
        state.rotationStep = options.spinStep;

        const int steps = state.frameClock.stepsFor(1);
        const auto start = std::chrono::steady_clock::now();
        drawFrame(surface, state, steps, options.benchmark, frame == 1 ? times.warmUp : times.stages);
        if (!options.benchmark || frame > 1)
            times.drawing += std::chrono::steady_clock::now() - start;

        if (!outputs.take(frame, context, error)) {
            // A write cut short by the stop is no failure of its own.
            if (const int signal = stopSignal(); signal != 0)
                stopBy(signal, "at frame " + std::to_string(frame), outputs, progress, options);
            return false;
        }
        if (drag != nullptr && drag->lastFrame == frame) {
            applyPassiveMotion(state);
            ++nextDrag;
        }
        progress.update(frame);
    }
    return true;
}

// ---- The closing report -----------------------------------------------------------------------

const char* levelName(int level)
{
    return level == 2 ? "dense" : level == 1 ? "coarse" : "sparse";
}

void report(const RenderOptions& options, const RenderTimes& times, double allSeconds, const FrameOutputs& outputs)
{
    const double seconds = std::chrono::duration<double>(times.drawing).count();
    const int timed = options.benchmark ? options.frames - 1 : options.frames;
    std::printf("%d %s of %dx%d, %s mesh, %s: %.2f s, %.1f frames per second (%s not counted)\n",
                options.frames, options.frames == 1 ? "frame" : "frames", options.width, options.height,
                levelName(options.meshLevel), options.passes == 1 ? "one pass" : "two passes", seconds, seconds > 0.0 ? timed / seconds : 0.0,
                options.benchmark ? "saving and the first frame" : "saving");
    if (options.benchmark)
        printStageShares(times.stages, timed);
    if (outputs.wantsFrames())
        std::printf("With reading back, saving and encoding: %.2f s, %.2f ms a frame\n", allSeconds,
                    1000.0 * allSeconds / options.frames);
    outputs.report();
}

// --passes 2 draws in two passes on any board, --passes 1 in one pass where the board allows it.
PassRequest passRequestOf(const RenderOptions& options)
{
    return options.passes == 2 ? PassRequest::twoPasses : PassRequest::asTheBoardAllows;
}

// One pass needs the board's leave and the multitexture entry points: --passes 1 is refused
// without them, before anything is drawn.
bool choosePasses(const RenderOptions& options, std::string& error)
{
    const Board board = currentBoard();
    if (drawsInOnePass(board, passRequestOf(options)))
        loadMultitextureEntryPoints(eglGetProcAddress);
    if (options.passes == 2 || multitextureEntryPointsLoaded())
        return true;
    error = std::string("--passes 1: this OpenGL context (") + (board.renderer != nullptr ? board.renderer : "")
        + (multitextureBlockedFor(board) ? ") is drawn in two passes" : ") lacks GL_ARB_multitexture")
        + "; use --passes 2";
    return false;
}

// Everything after the command line: the outputs opened, the maps read, the GL started, the
// frames drawn and handed over, the clip finished and the report.
int render(const RenderOptions& options, const std::string& dataDirectory, FrameOutputs& outputs)
{
    std::string error;
    // The GL's context is created first, without its picture: the driver's own memory is then
    // taken, and what the outputs allocate after it is known to fit beside it.
    OffscreenContext context;
    if (!context.start())
        return failWith(context.failure());
    // The clip's encoder is opened now, so that a clip that cannot be written is refused before
    // the first frame.
    if (!outputs.open(options, clipModulePath(), error))
        return failWith(error);
    // The images are read before the GL draws, so that maps that are not whole are refused
    // before anything is drawn; the surface's graphics follow with the picture, and go before it.
    const std::unique_ptr<WaterSurface> surface(createSurface(options.meshLevel, WithoutGraphics{}));
    if (!loadMapsInto(*surface, options, dataDirectory, error))
        return failWith(error);

    if (!context.open(options.width, options.height))
        return failWith(context.failure());
    if (!choosePasses(options, error))
        return failWith(error);
    surface->prepareGraphics(passRequestOf(options));

    RenderTimes times;
    const auto loopStart = std::chrono::steady_clock::now();
    ProgressLine progress(options.frames);
    if (!renderFrames(*surface, options, context, outputs, progress, times, error)) {
        progress.clear();
        outputs.abandon();
        return failWith(error);
    }
    const bool finished = outputs.finish(error);
    progress.clear();
    if (!finished) {
        if (const int signal = stopSignal(); signal != 0)
            stopBy(signal, "while finishing the clip", outputs, progress, options);
        return failWith(error);
    }
    report(options, times, std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count(),
           outputs);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    checkStandardOutputAtExit("vellmar-render");
    failWritesBeyondSizeLimit();
    RenderOptions options;
    std::string error;
    const std::string dataDirectory = defaultDataDirectory();
    if (!parseRenderOptions(argc, argv, options, error))
        return failWith(error, usageStatus);
    if (options.showHelp) {
        std::fputs(renderUsage().c_str(), stdout);
        return EXIT_SUCCESS;
    }
    if (options.showVersion) {
        std::fputs(versionLine("vellmar-render").c_str(), stdout);
        return EXIT_SUCCESS;
    }
    // As the demo runs, unless asked not to. Nothing large has been allocated yet, so this is in
    // time; should glibc refuse, the frames are only slower.
    if (!options.adaptiveAllocator)
        fixAllocatorThresholds();

    catchStopSignals();
    // Declared here, so that a render that runs out of memory still removes its unfinished clip.
    FrameOutputs outputs;
    try {
        return render(options, dataDirectory, outputs);
    } catch (const std::bad_alloc&) {
        outputs.abandon();
        return failWith(std::to_string(options.width) + "x" + std::to_string(options.height)
                        + " does not fit in memory");
    }
}
