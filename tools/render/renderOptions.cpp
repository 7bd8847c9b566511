// Command-line parsing and validation for vellmar-render.
#include "tools/render/renderOptions.h"

#include "app/frameClock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace vellmar {

namespace {

// Turns the command line into RenderOptions in two stages. parseRenderOptions walks the arguments,
// sets the plain flags itself and passes each name with its value to applyOption, which converts
// the text through the small parsers. Once all arguments are read, validate checks the options
// against each other and leaves the drags sorted by first frame. The first failure ends the work
// with false and a message in error, and options may by then be partly filled in.
constexpr double maxDegrees = 360.0;

// Whole-string conversions: "12abc" or "" is not a number.
bool parseInt(std::string_view text, int& value)
{
    // from_chars skips no leading blanks and takes no plus sign, so " 5" and "+5" fail, as does a
    // number too large for int. For "12abc" value already holds 12 when the check on stop returns
    // false.
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    return status == std::errc() && stop == end;
}

bool parseDegrees(std::string_view text, float& value)
{
    // Parsing into a local leaves value untouched when the text is refused, unlike parseInt.
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, parsed);
    // from_chars also reads "inf" and "nan". The finite test is needed for nan, since comparing it
    // with maxDegrees is false and would let it through.
    if (status != std::errc() || stop != end || !std::isfinite(parsed) || std::fabs(parsed) > maxDegrees)
        return false;
    value = float(parsed);
    return true;
}

bool parseIntIn(std::string_view text, int low, int high, int& value)
{
    // The number is stored before its range is tested, so a refused one stays in value. That does
    // no harm as long as callers give up on false, as applyOption does.
    return parseInt(text, value) && value >= low && value <= high;
}

// "A<separator>B" split once at the first separator.
bool splitPair(std::string_view text, char separator, std::string_view& first, std::string_view& second)
{
    // Later separators stay in the second part: "640x480x2" becomes "640" and "480x2", and
    // parseInt then rejects the latter.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return false;
    first = text.substr(0, at);
    second = text.substr(at + 1);
    return true;
}

bool parseSize(std::string_view text, int& width, int& height)
{
    std::string_view w;
    std::string_view h;
    return splitPair(text, 'x', w, h) && parseIntIn(w, 1, maxSide, width) && parseIntIn(h, 1, maxSide, height);
}

// FIRST-LAST:X,Y
bool parseDrag(std::string_view text, ScriptedDrag& drag)
{
    // For "20-60:512,384" the colon gives "20-60" and "512,384", then the dash gives 20 and 60 and
    // the comma 512 and 384. A leading minus, as in "-5-10:0,0", leaves the first number empty and
    // fails. "5--3:0,0" does parse, with last frame -3, and is left for validate to refuse.
    std::string_view range;
    std::string_view position;
    std::string_view first;
    std::string_view last;
    std::string_view x;
    std::string_view y;
    return splitPair(text, ':', range, position) && splitPair(range, '-', first, last)
        && splitPair(position, ',', x, y) && parseInt(first, drag.firstFrame) && parseInt(last, drag.lastFrame)
        && parseInt(x, drag.x) && parseInt(y, drag.y);
}

std::string quoted(std::string_view text)
{
    std::string result(1, '\'');
    result.append(text);
    result.push_back('\'');
    return result;
}

// As a user would write it: 60, 59.94.
std::string decimal(double value)
{
    // %g keeps six significant digits and drops trailing zeros, so 1234.5678 becomes "1234.57".
    // Even with sign and exponent that fits well within the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Returns false so that a caller can store the message and leave in a single return statement.
bool fail(std::string& error, std::string text)
{
    error = std::move(text);
    return false;
}

// One option with its value; false with a reason when the value does not fit.
bool applyOption(std::string_view name, std::string_view value, RenderOptions& options, std::string& error)
{
    // The quotes make an empty value visible, as in "got ''".
    const std::string got = ", got " + quoted(value);
    if (name == "--frames") {
        if (!parseIntIn(value, 1, maxFrames, options.frames))
            return fail(error, "--frames: expected a whole number from 1 to " + std::to_string(maxFrames) + got);
    } else if (name == "--size") {
        if (!parseSize(value, options.width, options.height))
            return fail(error, "--size: expected WIDTHxHEIGHT, each from 1 to " + std::to_string(maxSide) + got);
    } else if (name == "--level") {
        if (!parseIntIn(value, 0, 2, options.meshLevel))
            return fail(error, "--level: expected 0, 1 or 2" + got);
    } else if (name == "--passes") {
        if (!parseIntIn(value, 1, 2, options.passes))
            return fail(error, "--passes: expected 1 or 2" + got);
    } else if (name == "--drag") {
        // Each --drag adds an entry, whereas repeating another option replaces its earlier value.
        // Frames and position are not checked here, because --frames or --size may still follow on
        // the command line.
        ScriptedDrag drag;
        if (!parseDrag(value, drag))
            return fail(error, "--drag: expected FIRST-LAST:X,Y (frames and window pixels)" + got);
        options.drags.push_back(drag);
    } else if (name == "--spin") {
        if (!parseDegrees(value, options.spinStep))
            return fail(error, "--spin: expected degrees from -360 to 360" + got);
    } else if (name == "--angle") {
        if (!parseDegrees(value, options.startAngle))
            return fail(error, "--angle: expected degrees from -360 to 360" + got);
    } else if (name == "--fps") {
        if (!parseIntIn(value, 1, maxFramesPerSecond, options.framesPerSecond))
            return fail(error, "--fps: expected a whole number from 1 to " + std::to_string(maxFramesPerSecond) + got);
    } else if (name == "--rate") {
        std::string reason;
        if (!parseStepsPerSecond(std::string(value), options.stepsPerSecond, reason))
            return fail(error, "--rate: " + reason);
    } else if (name == "--maps") {
        // "--maps=" arrives here with an empty value. locateMaps takes an empty request to mean
        // that no directory was named, so it must be refused before that.
        if (value.empty())
            return fail(error, "--maps: expected a directory");
        options.mapsDirectory = value;
    } else if (name == "--output") {
        // validate reads an empty output directory as saving nothing, so an explicit empty value
        // is an error instead.
        if (value.empty())
            return fail(error, "--output: expected a directory");
        options.outputDirectory = value;
    } else if (name == "--every") {
        if (!parseIntIn(value, 1, maxFrames, options.saveEvery))
            return fail(error, "--every: expected a whole number from 1 to " + std::to_string(maxFrames) + got);
    } else {
        return fail(error, "unknown option " + quoted(name) + " (see --help)");
    }
    return true;
}

bool takesValue(std::string_view name)
{
    // A name not listed here counts as taking a value, unknown ones included. A new flag must be
    // added both here and to the chain in parseRenderOptions, whose last branch treats any
    // remaining flag as a request for help.
    return name != "--last" && name != "--benchmark" && name != "--adaptive-allocator" && name != "--help"
        && name != "-h";
}

// Checks that need every option: the drags against the frame count and the picture size,
// the saving choices against each other.
bool validate(RenderOptions& options, std::string& error)
{
    // With the drags in order of first frame, comparing each with the one before it is enough to
    // find any overlap, in whatever order they were given.
    std::sort(options.drags.begin(), options.drags.end(),
              [](const ScriptedDrag& a, const ScriptedDrag& b) { return a.firstFrame < b.firstFrame; });
    const ScriptedDrag* previous = nullptr;
    for (const ScriptedDrag& drag : options.drags) {
        const std::string which = "--drag " + std::to_string(drag.firstFrame) + "-" + std::to_string(drag.lastFrame)
            + ":" + std::to_string(drag.x) + "," + std::to_string(drag.y);
        if (drag.firstFrame < 1 || drag.firstFrame > drag.lastFrame || drag.lastFrame > options.frames)
            return fail(error, which + ": frames must run forward within 1 to " + std::to_string(options.frames));
        // Positions count from 0, so in a picture 1024 wide the last valid x is 1023.
        if (drag.x < 0 || drag.x >= options.width || drag.y < 0 || drag.y >= options.height)
            return fail(error, which + ": the position lies outside the " + std::to_string(options.width) + "x"
                                   + std::to_string(options.height) + " picture");
        // Both end frames belong to a drag. After 20-60, a drag starting at 60 is refused and one
        // starting at 61 is accepted.
        if (previous != nullptr && drag.firstFrame <= previous->lastFrame)
            return fail(error, which + ": overlaps the drag ending at frame " + std::to_string(previous->lastFrame));
        previous = &drag;
    }
    // The virtual clock never stalls: a frame that would take more steps than the demo's cap
    // is a command-line mistake, not time to drop.
    if (options.stepsPerSecond > maxStepsPerFrame * double(options.framesPerSecond))
        return fail(error, "--rate " + decimal(options.stepsPerSecond) + " at --fps "
                               + std::to_string(options.framesPerSecond) + " takes more than "
                               + std::to_string(maxStepsPerFrame) + " steps a frame; raise --fps or lower --rate");
    // The test is on the number, not on whether the option was given: --last together with --every
    // 1 passes.
    if (options.saveLastOnly && options.saveEvery != 1)
        return fail(error, "--last and --every exclude each other");
    if (options.outputDirectory.empty() && (options.saveLastOnly || options.saveEvery != 1))
        return fail(error, "--last and --every need --output DIR");
    // The first frame compiles the rasteriser's shaders and is left out of the figures.
    if (options.benchmark && options.frames < 2)
        return fail(error, "--benchmark needs --frames 2 or more: the first frame is not timed");
    return true;
}

} // namespace

bool parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Only the first equals sign divides, so "--output=a=b" names the directory "a=b". Without
        // one, find returns npos and substr yields the whole argument as the name.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        if (!takesValue(name)) {
            // Even "--last=" with nothing after the sign is refused.
            if (equals != std::string_view::npos)
                return fail(error, quoted(name) + " takes no value");
            if (name == "--last")
                options.saveLastOnly = true;
            else if (name == "--benchmark")
                options.benchmark = true;
            else if (name == "--adaptive-allocator")
                options.adaptiveAllocator = true;
            else
                options.showHelp = true;
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (!name.starts_with("--")) {
            // Refusing a stray word here keeps it from swallowing the argument after it as its
            // value.
            return fail(error, "unexpected argument " + quoted(argument) + " (see --help)");
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like. This lets "--spin -5" work, but
            // it also means "--output --last" names a directory called "--last".
            value = argv[++i];
        } else {
            return fail(error, quoted(name) + " needs a value (see --help)");
        }
        if (!applyOption(name, value, options, error))
            return false;
    }
    // A request for help skips the combined checks, so --help succeeds beside options that
    // conflict. It does not stop the loop, though: a malformed value before or after it still
    // fails.
    return options.showHelp || validate(options, error);
}

std::string renderUsage(const char* dataDirectory)
{
    // The step limit comes from its constant, but the other ranges and the defaults are written
    // out in the text and must be edited by hand when they change. dataDirectory is appended as a
    // C string and must not be null.
    return std::string(
               "Usage: vellmar-render [OPTION]...\n"
               "Renders the vellmar water offscreen (EGL, no X server needed) with the demo's own\n"
               "frame cycle, optionally saves the frames as PNG files, and prints the frame rate.\n"
               "The same options always give the same pictures.\n"
               "\n"
               "  --frames N        frames to render, 1 to 99999 (default 120)\n"
               "  --size WxH        picture size in pixels (default 1024x768)\n"
               "  --level L         mesh level: 2 dense, 1 coarse, 0 dense drawn sparsely (default 2)\n"
               "  --passes P        1: one pass with two texture units, needs GL_ARB_multitexture;\n"
               "                    2: two single-texture passes (default 1)\n"
               "  --drag F-L:X,Y    hold the left button down at window position X,Y (pixels, origin\n"
               "                    top-left) from frame F to frame L; repeatable, must not overlap\n"
               "  --spin DEG        spin about the vertical axis, degrees per frame, or per step with\n"
               "                    --rate (default 0)\n"
               "  --angle DEG       start angle about the vertical axis, degrees (default 0)\n"
               "  --fps F           frames per second of the rendered sequence, 1 to 1000 (default 30):\n"
               "                    the clock of --rate, in virtual time\n"
               "  --rate R          fixed simulation rate, R steps per second (0.001 to 1000) whatever\n"
               "                    --fps, at most ")
        + std::to_string(maxStepsPerFrame)
        + " steps a frame: --rate 60 --fps 30 takes two steps\n"
          "                    a frame (default: one step per frame)\n"
          "  --maps DIR        directory holding map1.dat and map2.dat (default: the current\n"
          "                    directory if it has them, else "
        + dataDirectory
        + ")\n"
          "  --output DIR      save frames as DIR/frame-NNNNN.png, top row first; DIR is created\n"
          "                    if missing (default: save nothing)\n"
          "  --every N         save every Nth frame: N, 2N, ... (default 1: every frame)\n"
          "  --last            save only the last frame\n"
          "  --benchmark       time every stage of each frame apart (simulation, mesh update,\n"
          "                    drawing, glFinish) and print each stage's share of the frame time\n"
          "  --adaptive-allocator\n"
          "                    keep glibc's adaptive allocator thresholds instead of fixing them\n"
          "                    as the demo does: the same pictures, slower; for measuring what\n"
          "                    the fixed thresholds buy (scripts/bench allocator)\n"
          "  --help            show this text\n"
          "\n"
          "Frames are numbered from 1. Options take their value as --name VALUE or --name=VALUE.\n"
          "Example: vellmar-render --frames 300 --drag 20-60:512,384 --spin 1 --output frames --every 10\n";
}

} // namespace vellmar
