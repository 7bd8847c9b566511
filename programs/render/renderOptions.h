// The command line of vellmar-render: what to draw, how many frames, which of them to save.
// Parsing is separate from the program so it can be checked without a GL context.
#pragma once

#include "frame/rain.h"
#include "frame/viewFit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellmar {

// A press held still at one window position over a range of frames: a left-button drag, or a
// finger on a touch screen.
struct ScriptedDrag {
    int firstFrame = 0; // 1-based, inclusive
    int lastFrame = 0;  // inclusive
    int x = 0;          // window pixels, origin at the top-left corner
    int y = 0;
};

struct RenderOptions {
    int frames = 120;
    int width = 1024;                 // pixels
    int height = 768;
    int meshLevel = 2;                // 2 dense, 1 coarse, 0 dense drawn sparsely
    int passes = 1;                   // 1: two texture units in one pass; 2: two single-texture passes
    std::vector<ScriptedDrag> drags;  // sorted by frame, never overlapping
    std::vector<ScriptedDrag> fingers; // as given; at most maxFingers on the water in any frame
    float spinStep = 0.0f;            // degrees about the vertical axis per frame, or per step with a rate
    float startAngle = 0.0f;          // degrees about the vertical axis before the first frame
    ViewFit fit = ViewFit::demo;      // the demo's view, or the pool from above covering the picture
    double dropsPerSecond = 0.0;      // rain, of the water's clock; 0: none
    std::uint32_t rainSeed = defaultRainSeed; // where the drops fall
    std::string mapsDirectory;        // empty: the current directory or the installed data
    bool drawBrokenMaps = false;      // read the maps as the demo does, drawing what arrived of a broken one
    std::string outputDirectory;      // empty: no PNG file is saved
    std::string videoPath;            // empty: no clip; else every frame goes into this clip
    int saveEvery = 1;                // save frames saveEvery, 2 x saveEvery, ...
    int framesPerSecond = 30;         // the clip's frame rate, 1 to maxFramesPerSecond; --rate's clock
    double stepsPerSecond = 0.0;      // fixed simulation rate, in the clip's time; 0: one step per frame
    bool saveLastOnly = false;
    bool benchmark = false;           // time each stage of every frame and print their shares
    bool adaptiveAllocator = false;   // leave glibc's thresholds adaptive, to measure what fixing them buys
    bool encodeInline = false;        // encode in the render loop, to measure what the encoder thread buys
    bool showHelp = false;
    bool showVersion = false;

    bool savesFrame(int frame) const
    {
        if (outputDirectory.empty())
            return false;
        return saveLastOnly ? frame == frames : frame % saveEvery == 0;
    }
};

inline constexpr int maxFrames = 99999; // frame numbers fit the five digits of the file names
inline constexpr int maxSide = 8192;    // pixels; beyond Mesa's pbuffer limits on most builds
inline constexpr int maxFramesPerSecond = 1000;

// Fills options from argv[1..]; on a bad argument returns false with a one-line reason in error.
// --help or -h sets showHelp, --version showVersion; either skips the checks that need every option.
bool parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error);

// The --help text. It names the maps' folder by its place beside the tool, not by a path of this
// machine, so that the manual page made from it holds for every installation.
std::string renderUsage();

} // namespace vellmar
