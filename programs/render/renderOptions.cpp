// Command-line parsing and validation for vellmar-render. CLI11 reads the command line and writes
// the help from the same declarations; the values are converted here, in decimal only, so that
// "010" stays ten frames and a degree is read exactly as before.
#include "programs/render/renderOptions.h"

#include "frame/frameClock.h"
#include "frame/frameState.h"
#include "frame/rain.h"
#include "platform/programVersion.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vellmar {

namespace {

// The bound holds on both sides and includes the ends: 360 and -360 are accepted, 360.5 is
// refused. It applies to --spin and --angle alike.
constexpr double maxDegrees = 360.0;
constexpr std::size_t helpColumn = 24; // where the descriptions start

// Whole-string conversions: "12abc" or "" is not a number.
bool parseInt(std::string_view text, int& value)
{
    // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused too,
    // whatever the locale. A number too large for an int comes back as an error status and leaves
    // value untouched.
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    // Both tests are needed. "12abc" reads as 12 with a good status, and only stop, left at the
    // 'a', gives it away; for "" stop equals end, and only the status tells. In the first case
    // value has already been set to 12, so it counts only when the result is true.
    return status == std::errc() && stop == end;
}

// Unlike parseInt, this leaves value alone unless the whole text is accepted. Fractions and
// exponents are fine: "1e2" is 100 degrees.
bool parseDegrees(std::string_view text, float& value)
{
    // The range is checked on the double, before narrowing: 360.000001 would round to exactly 360
    // as a float and slip through.
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, parsed);
    // from_chars also reads "nan" and "inf". A NaN compares false with everything, so the test
    // against maxDegrees alone would let it pass; isfinite stops it.
    if (status != std::errc() || stop != end || !std::isfinite(parsed) || std::fabs(parsed) > maxDegrees)
        return false;
    value = float(parsed);
    return true;
}

// The number is stored before its range is checked, so after a false result value may hold the
// refused number. The option callbacks end the parse at that point.
bool parseIntIn(std::string_view text, int low, int high, int& value)
{
    return parseInt(text, value) && value >= low && value <= high;
}

// "A<separator>B" split once at the first separator.
bool splitPair(std::string_view text, char separator, std::string_view& first, std::string_view& second)
{
    // Later separators stay in the second part, where the number conversion then trips over them:
    // "20-60-80" splits into "20" and "60-80", and the latter is not a number. A leading minus in
    // a frame range likewise leaves an empty first part, which is refused.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return false;
    // Both parts are views into text, not copies, so they are good only as long as the caller's
    // string lives.
    first = text.substr(0, at);
    second = text.substr(at + 1);
    return true;
}

// Only a lower-case x separates the sides. Width is converted first and stays written if the
// height then fails, so the pair is to be used only on true.
bool parseSize(std::string_view text, int& width, int& height)
{
    std::string_view w;
    std::string_view h;
    return splitPair(text, 'x', w, h) && parseIntIn(w, 1, maxSide, width) && parseIntIn(h, 1, maxSide, height);
}

// FIRST-LAST:X,Y
bool parseDrag(std::string_view text, ScriptedDrag& drag)
{
    // Only the form is checked here. "20-60:512,384" splits at the colon, then "20-60" at the dash
    // and "512,384" at the comma, giving frames 20 to 60 at (512, 384). Whether these fit the
    // render waits for validatePress, because --frames and --size may come later on the command
    // line. So "5-3:0,0" and a negative position pass here and are refused there, with a message
    // of their own.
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

std::string inQuotes(std::string_view text)
{
    std::string result(1, '\'');
    result.append(text);
    result.push_back('\'');
    return result;
}

// As a user would write it: 60, 59.94.
std::string decimal(double value)
{
    // %g drops the trailing zeros that std::to_string would print, as in 60.000000, and keeps six
    // significant digits; its longest result fits well within the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The result is false whatever the text, so that a check can set the message and leave in one
// statement: return fail(error, ...).
bool fail(std::string& error, std::string text)
{
    error = std::move(text);
    return false;
}

// CLI11 prefixes the option's name: "--frames: expected ..., got '0'".
[[noreturn]] void refuse(const std::string& option, const std::string& expected, const std::string& value)
{
    // Thrown from inside the option callbacks while CLI11 parses. ValidationError is a ParseError,
    // so parseRenderOptions catches it there and turns it into the error text.
    throw CLI::ValidationError(option, "expected " + expected + ", got " + inQuotes(value));
}

// An int option read in decimal within [low, high].
void addWholeNumber(CLI::App& app, const std::string& name, int& target, int low, int high,
                    const std::string& expected, const std::string& description)
{
    // The option is declared as a string so that CLI11 hands over the raw text and parseIntIn does
    // the conversion. The callback runs after this function has returned, hence the copies of
    // name, the limits and expected; target is held by reference and must outlive the parse.
    app.add_option_function<std::string>(
           name,
           [&target, name, low, high, expected](const std::string& value) {
               if (!parseIntIn(value, low, high, target))
                   refuse(name, expected, value);
           },
           description)
        ->type_name("N");
}

std::string fromTo(int low, int high)
{
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

void addDegrees(CLI::App& app, const std::string& name, float& target, const std::string& description)
{
    // Same arrangement as addWholeNumber: raw text in, own conversion, and target referenced until
    // the parse is over.
    app.add_option_function<std::string>(
           name,
           [&target, name](const std::string& value) {
               if (!parseDegrees(value, target))
                   refuse(name, "degrees from -360 to 360", value);
           },
           description)
        ->type_name("DEG");
}

// A repeatable FIRST-LAST:X,Y option (--drag, --finger), one press per occurrence.
void addPresses(CLI::App& app, const std::string& name, std::vector<ScriptedDrag>& target,
                const std::string& description)
{
    // The callback gets the values of all occurrences together, in command-line order. TakeAll
    // overrides the TakeLast default set in declareOptions; without it only the last --drag would
    // survive.
    app.add_option_function<std::vector<std::string>>(
           name,
           [&target, name](const std::vector<std::string>& values) {
               for (const std::string& value : values) {
                   ScriptedDrag press;
                   if (!parseDrag(value, press))
                       refuse(name, "FIRST-LAST:X,Y (frames and window pixels)", value);
                   // Presses before a malformed one have already been appended when refuse throws,
                   // so the list is complete only after a successful parse.
                   target.push_back(press);
               }
           },
           description)
        ->type_name("F-L:X,Y")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false); // one press per option: a second word is not one
}

// A path that must not be empty; typeName is how the help shows it ("DIR").
void addPath(CLI::App& app, const std::string& name, std::string& target, const std::string& typeName,
             const std::string& expected, const std::string& description)
{
    app.add_option_function<std::string>(
           name,
           [&target, name, expected](const std::string& value) {
               // An empty value, as from an unset shell variable in quotes, would otherwise be
               // indistinguishable from leaving the option out: validate, for one, takes an empty
               // outputDirectory to mean that no frames are saved.
               if (value.empty())
                   throw CLI::ValidationError(name, "expected " + expected);
               target = value;
           },
           description)
        ->type_name(typeName);
}

// Every option of the tool, bound to options; the help text is made from these declarations.
void declareOptions(CLI::App& app, RenderOptions& options)
{
    // The callbacks declared here keep references into options, so options must live as long as
    // app is used for parsing. The order matters in one place: option_defaults reaches only the
    // options added after it, so that call has to stay ahead of the first one.
    app.description("Renders the vellmar water offscreen (EGL, no X server needed) with the demo's own\n"
                    "frame cycle, optionally saves the frames as PNG files or a video clip, and prints\n"
                    "the frame rate. The same options always give the same pictures.");
    app.footer("Frames are numbered from 1. Options take their value as --name VALUE or --name=VALUE.\n"
               "Example: vellmar-render --frames 300 --drag 20-60:512,384 --spin 1 --output frames --every 10");
    app.get_formatter()->column_width(helpColumn);
    // As before the library: the last of a repeated option counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Unknown arguments are named below in the tool's own words rather than CLI11's list.
    app.allow_extras();
    // CLI11 reports this flag and --version by throwing, CallForHelp and CallForVersion, which
    // parseRenderOptions turns into showHelp and showVersion.
    app.set_help_flag("-h,--help", "show this text and succeed");
    app.set_version_flag("--version", versionLine("vellmar-render"), "show the version and succeed");

    // The limit in the check, in the refusal and in the help text comes from the same constant, so
    // changing maxFrames changes all three.
    addWholeNumber(app, "--frames", options.frames, 1, maxFrames, fromTo(1, maxFrames),
                   "frames to render, 1 to " + std::to_string(maxFrames) + " (default 120)");
    // Declared by hand rather than through addWholeNumber because one value fills two fields.
    app.add_option_function<std::string>(
           "--size",
           [&options](const std::string& value) {
               if (!parseSize(value, options.width, options.height))
                   refuse("--size", "WIDTHxHEIGHT, each from 1 to " + std::to_string(maxSide), value);
           },
           "picture size in pixels (default 1024x768)")
        ->type_name("WxH");
    addWholeNumber(app, "--level", options.meshLevel, 0, 2, "0, 1 or 2",
                   "mesh level: 2 dense, 1 coarse, 0 dense drawn sparsely (default 2)");
    addWholeNumber(app, "--passes", options.passes, 1, 2, "1 or 2",
                   "1: one pass with two texture units, needs GL_ARB_multitexture;\n"
                   "2: two single-texture passes (default 1)");
    addPresses(app, "--drag", options.drags,
               "hold the left button down at window position X,Y (pixels, origin\n"
               "top-left) from frame F to frame L; repeatable, must not overlap");
    addPresses(app, "--finger", options.fingers,
               "hold a finger on the water at window position X,Y from frame F\n"
               "to frame L, poking as a left drag does; repeatable, and fingers\n"
               "may overlap each other and the drags, up to "
                   + std::to_string(maxFingers) + " at once");
    addDegrees(app, "--spin", options.spinStep,
               "spin about the vertical axis, degrees per frame, or per step\n"
               "with --rate (default 0)");
    addDegrees(app, "--angle", options.startAngle, "start angle about the vertical axis, degrees (default 0)");
    // For --fit, and for --rain, --seed and --rate below, the parser supplies its own reason,
    // which is passed on as it stands; CLI11 puts the option's name in front.
    app.add_option_function<std::string>(
           "--fit",
           [&options](const std::string& value) {
               std::string reason;
               if (!parseViewFit(value, options.fit, reason))
                   throw CLI::ValidationError("--fit", reason);
           },
           "demo: the demo's view of the whole pool in perspective; cover:\n"
           "the pool from straight above, scaled to cover the picture at\n"
           "every spin angle, cropped, never stretched; --spin and --angle\n"
           "then turn the water under the view (default demo)")
        ->type_name("FIT");
    app.add_option_function<std::string>(
           "--rain",
           [&options](const std::string& value) {
               std::string reason;
               if (!parseDropsPerSecond(value, options.dropsPerSecond, reason))
                   throw CLI::ValidationError("--rain", reason);
           },
           "N drops a second, from 0 to 1000, at random places of the\n"
           "picture, each poking as a finger there; a second is R steps of\n"
           "--rate R, or 60 steps (frames) at one step per frame (default 0)")
        ->type_name("N");
    app.add_option_function<std::string>(
           "--seed",
           [&options](const std::string& value) {
               std::string reason;
               if (!parseRainSeed(value, options.rainSeed, reason))
                   throw CLI::ValidationError("--seed", reason);
           },
           "where the rain falls: the same seed rains the same drops, here\n"
           "and in the page's element (default " + std::to_string(defaultRainSeed) + ")")
        ->type_name("S");
    // The refusal of an empty value matters here as well: loadMaps reads an empty request as no
    // request and goes on to search the other directories.
    addPath(app, "--maps", options.mapsDirectory, "DIR", "a directory",
            "directory holding map1.dat and map2.dat (default: the current\n"
            "directory if it has them, else the maps installed with the tool,\n"
            "../share/vellmar from its folder; run/ of the build tree for the\n"
            "binary built there)");
    // With the override disabled, --draw-broken-maps=false is an error instead of a second way to
    // leave the flag off. The other flags follow the same rule.
    app.add_flag("--draw-broken-maps", options.drawBrokenMaps,
                 "read the maps as the demo does: a map that cannot be opened or\n"
                 "read whole is named in the demo's console lines and drawn as far\n"
                 "as it came, black for the rest (default: refuse it)")
        ->disable_flag_override();
    addPath(app, "--output", options.outputDirectory, "DIR", "a directory",
            "save frames as DIR/frame-NNNNN.png, top row first; DIR is created\n"
            "if missing (default: save nothing)");
    addWholeNumber(app, "--every", options.saveEvery, 1, maxFrames, fromTo(1, maxFrames),
                   "save every Nth frame: N, 2N, ... (default 1: every frame)");
    app.add_flag("--last", options.saveLastOnly, "save only the last frame")->disable_flag_override();
    addPath(app, "--video", options.videoPath, "FILE", "a file name",
            "encode every frame into the clip FILE, by its extension: .mp4\n"
            "(H.264), .webm (VP9) or .webp (animated WebP); written whole or\n"
            "not at all, beside PNG frames if --output is given too");
    addWholeNumber(app, "--fps", options.framesPerSecond, 1, maxFramesPerSecond, fromTo(1, maxFramesPerSecond),
                   "frames per second of the clip (default 30); the clock of --rate,\n"
                   "in the clip's time");
    // The cap on steps a frame cannot be checked in this callback, since it depends on --fps,
    // which may not have been read yet; validate does it once both are known.
    app.add_option_function<std::string>(
           "--rate",
           [&options](const std::string& value) {
               std::string reason;
               if (!parseStepsPerSecond(value, options.stepsPerSecond, reason))
                   throw CLI::ValidationError("--rate", reason);
           },
           "fixed simulation rate in steps per second, whatever --fps; at most\n"
               + std::to_string(maxStepsPerFrame)
               + " steps a frame: --rate 60 --fps 30 takes two steps a frame\n"
                 "(default: one step per frame)")
        ->type_name("R");
    app.add_option_function<std::string>(
           "--rate-from",
           [&options](const std::string& name) {
               if (name.empty())
                   throw CLI::ValidationError("--rate-from", "expected the name of an environment variable");
               // The demo's own rule and console line, so that scripts/run's clip keeps its rate.
               const char* text = std::getenv(name.c_str());
               // An unset variable and an empty one are made the same here, as getenv returns null
               // for the first and takeRate is handed "" instead. A line that comes back is
               // printed and is not an error, so a bad value does not stop the render. The
               // printing happens during the parse, before validate has had its say.
               const std::string line = takeRate(name.c_str(), text != nullptr ? text : "", options.stepsPerSecond);
               if (!line.empty())
                   std::printf("%s\n", line.c_str());
           },
           "the rate from the environment variable NAME, as the demo takes\n"
           "VELLMAR_RATE: its console line, at most "
               + std::to_string(maxStepsPerFrame)
               + " steps a frame, the rest\n"
                 "dropped; unset, empty or not a rate: one step per frame")
        ->type_name("NAME");
    app.add_flag("--benchmark", options.benchmark,
                 "time every stage of each frame apart (simulation, mesh update,\n"
                 "drawing, glFinish) and print each stage's share of the frame time")
        ->disable_flag_override();
    app.add_flag("--adaptive-allocator", options.adaptiveAllocator,
                 "keep glibc's adaptive allocator thresholds instead of fixing them\n"
                 "as the demo does: the same pictures, slower; for measuring what\n"
                 "the fixed thresholds buy (scripts/bench allocator)")
        ->disable_flag_override();
    app.add_flag("--encode-inline", options.encodeInline,
                 "encode each frame of the clip in the render loop instead of on a\n"
                 "thread beside it: the same clip; for measuring what the thread\n"
                 "buys (scripts/bench clips)")
        ->disable_flag_override();
}

// A drag or a finger as the command line gave it.
std::string shown(const char* option, const ScriptedDrag& press)
{
    // The press is written back in the syntax of the option, as in "--drag 20-60:512,384", so the
    // user can find it among several. It is built from the numbers, so a value typed as 007 shows
    // as 7.
    return std::string(option) + " " + std::to_string(press.firstFrame) + "-" + std::to_string(press.lastFrame) + ":"
        + std::to_string(press.x) + "," + std::to_string(press.y);
}

// Within the frames and the picture.
bool validatePress(const RenderOptions& options, const std::string& which, const ScriptedDrag& press,
                   std::string& error)
{
    // The three comparisons together keep both ends within the render. A press of a single frame,
    // 5-5, is allowed, and with --frames 300 the last frame may be 300 but not 301.
    if (press.firstFrame < 1 || press.firstFrame > press.lastFrame || press.lastFrame > options.frames)
        return fail(error, which + ": frames must run forward within 1 to " + std::to_string(options.frames));
    // Positions count from 0, so the picture size itself is already outside: at 1024x768, x runs
    // to 1023 and y to 767.
    if (press.x < 0 || press.x >= options.width || press.y < 0 || press.y >= options.height)
        return fail(error, which + ": the position lies outside the " + std::to_string(options.width) + "x"
                               + std::to_string(options.height) + " picture");
    return true;
}

// A touch screen reports so many fingers at most; the frame where one more lands is refused.
bool validateFingers(const RenderOptions& options, std::string& error)
{
    // Looking only at the frames where a finger lands is enough, because the number of fingers
    // down can rise at no other frame. For 1-10, 5-20 and 15-30 the counts at frames 1, 5 and 15
    // are 1, 2 and 2, and no frame in between has more.
    for (const ScriptedDrag& finger : options.fingers) {
        if (!validatePress(options, shown("--finger", finger), finger, error))
            return false;
        const int frame = finger.firstFrame;
        // The count includes the finger itself, since validatePress has just established that its
        // first frame is not after its last. Both ends are inclusive: a finger lifted after frame
        // 10 still counts against one landing in frame 10.
        const auto onTheWater = std::count_if(options.fingers.begin(), options.fingers.end(),
                                              [frame](const ScriptedDrag& other) {
                                                  return other.firstFrame <= frame && frame <= other.lastFrame;
                                              });
        if (onTheWater > maxFingers)
            return fail(error, shown("--finger", finger) + ": more than " + std::to_string(maxFingers)
                                   + " fingers on the water in frame " + std::to_string(frame));
    }
    return true;
}

// Checks that need every option: the drags and fingers against the frame count and the picture
// size, the saving choices against each other.
bool validate(RenderOptions& options, bool rateAsTheDemo, std::string& error)
{
    // Sorting by first frame lets the overlap check below compare neighbours only, whatever order
    // the drags were given in. The sorted order stays in options for the caller. Two drags with
    // the same first frame may land either way round, but they overlap and are refused anyway.
    std::sort(options.drags.begin(), options.drags.end(),
              [](const ScriptedDrag& a, const ScriptedDrag& b) { return a.firstFrame < b.firstFrame; });
    const ScriptedDrag* previous = nullptr;
    for (const ScriptedDrag& drag : options.drags) {
        const std::string which = shown("--drag", drag);
        if (!validatePress(options, which, drag, error))
            return false;
        // The last frame belongs to the drag, so 1-20 and 20-30 overlap while 1-20 and 21-30 do
        // not. Comparing with the previous drag suffices: each accepted drag starts after the one
        // before it has ended, so the previous one is also the last to end.
        if (previous != nullptr && drag.firstFrame <= previous->lastFrame)
            return fail(error, which + ": overlaps the drag ending at frame " + std::to_string(previous->lastFrame));
        previous = &drag;
    }
    // Fingers keep their command-line order and are not compared with the drags, as they may
    // overlap both those and each other.
    if (!validateFingers(options, error))
        return false;
    // The clip's clock never stalls: a frame that would take more steps than the demo's cap
    // is a command-line mistake, not time to drop. The demo's own rate (--rate-from) keeps the
    // demo's rule instead: the steps beyond the cap are dropped, as on a slow display.
    if (!rateAsTheDemo && options.stepsPerSecond > maxStepsPerFrame * double(options.framesPerSecond))
        return fail(error, "--rate " + decimal(options.stepsPerSecond) + " at --fps "
                               + std::to_string(options.framesPerSecond) + " takes more than "
                               + std::to_string(maxStepsPerFrame) + " steps a frame; raise --fps or lower --rate");
    // A saveEvery of 1 stands for the option not being given, so --last with an explicit --every 1
    // passes.
    if (options.saveLastOnly && options.saveEvery != 1)
        return fail(error, "--last and --every exclude each other");
    // A choice that could have no effect is refused rather than ignored; --encode-inline without a
    // clip is treated the same way below.
    if (options.outputDirectory.empty() && (options.saveLastOnly || options.saveEvery != 1))
        return fail(error, "--last and --every need --output DIR");
    // The first frame compiles the rasteriser's shaders and is left out of the figures.
    if (options.benchmark && options.frames < 2)
        return fail(error, "--benchmark needs --frames 2 or more: the first frame is not timed");
    if (options.encodeInline && options.videoPath.empty())
        return fail(error, "--encode-inline needs --video FILE");
    return true;
}

// The first argument CLI11 did not take, in the words of the tool.
std::string unexpected(const std::string& argument)
{
    // Only the name is shown: "--foo=3" is reported as '--foo'. Without an equals sign find
    // returns npos and substr keeps the whole argument. A lone "-" counts as a plain argument, not
    // an option.
    if (argument.starts_with("-") && argument.size() > 1)
        return "unknown option " + inQuotes(argument.substr(0, argument.find('='))) + " (see --help)";
    return "unexpected argument " + inQuotes(argument) + " (see --help)";
}

} // namespace

// True also means that help or the version was asked for; the checks across options have then been
// skipped, so the caller must look at showHelp and showVersion before using the rest. On false,
// error holds the message and options may be partly filled.
bool parseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    CLI::App app{"", "vellmar-render"};
    declareOptions(app, options);
    // CallForHelp and CallForVersion are themselves ParseErrors, so their handlers must come
    // before the general one; otherwise --help would end as a failure.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        options.showHelp = true;
        return true;
    } catch (const CLI::CallForVersion&) {
        options.showVersion = true;
        return true;
    } catch (const CLI::ParseError& failure) {
        return fail(error, std::string(failure.what()) + " (see --help)");
    }
    // Since allow_extras makes CLI11 collect unknown arguments without complaint, a misspelt
    // option would go unnoticed but for this check. Only the first is named, and a bad value of a
    // known option is reported ahead of it.
    if (!app.remaining().empty())
        return fail(error, unexpected(app.remaining().front()));
    // Whether --seed was given is asked of CLI11, because the value cannot tell: the user may have
    // typed the default seed. A rate of 0 counts as no rain, so --rain 0 --seed 5 is refused too.
    if (app.count("--seed") > 0 && options.dropsPerSecond == 0.0)
        return fail(error, "--seed needs --rain N");
    const bool rateFromEnvironment = app.count("--rate-from") > 0;
    // Both options write stepsPerSecond, so with the two together the result would hang on which
    // callback ran last.
    if (rateFromEnvironment && app.count("--rate") > 0)
        return fail(error, "--rate and --rate-from exclude each other");
    // The flag exempts a rate taken from the environment from the limit on steps a frame that
    // --rate has to meet.
    return validate(options, rateFromEnvironment, error);
}

std::string renderUsage()
{
    // A second app is built from the same declarations, so this text cannot drift from what the
    // parser accepts. Nothing is parsed, so no callback runs: the environment is not read, and
    // unused is there only for the references to bind to.
    CLI::App app{"", "vellmar-render"};
    RenderOptions unused;
    declareOptions(app, unused);
    return app.help();
}

} // namespace vellmar
