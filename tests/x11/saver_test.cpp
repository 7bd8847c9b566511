// vellmar-saver in a private Xvfb, drawing where screensaver daemons make it draw: a window the
// test makes (named with -window-id or XSCREENSAVER_WINDOW), the root, the virtual root, or a
// window of its own. It follows a resize, ends quietly with status 0 on SIGTERM, SIGINT or the
// window's end, and refuses a window, a display or maps it cannot have with one line.
#include "harness/demoProcess.h"
#include "harness/demoSession.h"
#include "harness/pictureMeasures.h"
#include "harness/screenshot.h"
#include "harness/testWindows.h"
#include "harness/thresholds.h"
#include "harness/timeouts.h"
#include "harness/xServer.h"
#include "harness/xdotool.h"

#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vellmar::x11;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string program = VELLMAR_SAVER;
const fs::path buildMaps = VELLMAR_BUILD_DATA_DIR;
const fs::path saverFolder = VELLMAR_SAVER_DESTINATION; // both relative to the prefix
const fs::path dataFolder = VELLMAR_DATA_DESTINATION;

// Generous: a GL context, the maps and the first frame, on a machine other tests share.
// A screensaver must give way at once: the frame in progress, then the end. The saver built with
// AddressSanitizer, as the test is then, draws slower and searches its memory for leaks at exit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif
constexpr auto signalTimeout = std::chrono::milliseconds(sanitized ? 5s : 1s);

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
constexpr int windowWidth = 320;
constexpr int windowHeight = 240;

// The test's windows are of a colour the water never shows, so any of it left means undrawn.
constexpr Colour unpainted{255, 0, 255};
// The plane covers most of a window of the demo's proportions, black showing at its sides.
constexpr double mostlyPlane = 0.25;

// The readout's line in the top-left corner of the test's small window, in the demo's colour
// (harness/thresholds.h), and across the window's top.
constexpr Box saverReadoutCorner{0, 0, 200, 40};
constexpr int saverReadoutLeast = 20; // pixels of text at the least
constexpr Box readoutLine{0, 0, windowWidth, saverReadoutCorner.height};

bool sameColour(const Colour& a, const Colour& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

int countColour(const Picture& picture, const Colour& colour, const Box& box)
{
    int count = 0;
    for (int y = box.y; y < std::min(picture.height, box.y + box.height); ++y)
        for (int x = box.x; x < std::min(picture.width, box.x + box.width); ++x)
            count += sameColour(picture.at(x, y), colour);
    return count;
}

// The water fills the picture: no background colour, no weave of the root, little black.
bool showsWater(const Picture& picture)
{
    return !picture.empty() && countColour(picture, unpainted, {0, 0, picture.width, picture.height}) == 0 &&
           weaveWhiteShare(picture) == 0.0 && blackShare(picture) < mostlyPlane;
}

std::string hex(WindowId window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

class SaverTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(screenWidth, screenHeight)) << server.failure();
    }

    void TearDown() override
    {
        saver.kill();
        server.stop();
    }

    // Starts the saver with these arguments and environment entries on the test's display;
    // XSCREENSAVER_WINDOW only when the test gives it.
    void startSaver(const std::vector<std::string>& arguments, std::vector<std::string> environment = {})
    {
        environment.insert(environment.begin(), {"DISPLAY=" + server.displayName(), "XSCREENSAVER_WINDOW"});
        ASSERT_TRUE(saver.start({program, arguments, environment, {}})) << saver.failure();
    }

    // The picture of window once it shows the water; a failure of the test otherwise.
    Picture waitForWater(WindowId window)
    {
        Picture picture;
        const bool drawn = eventually(
            [&] {
                picture = grabWindow(server, window);
                return showsWater(picture);
            },
            startTimeout);
        EXPECT_TRUE(drawn) << "no water in window " << hex(window) << "; output:\n" << saver.output() << saver.errorOutput();
        return picture;
    }

    // The water moves by itself: a later picture differs.
    void expectMoving(WindowId window, const Picture& first)
    {
        EXPECT_TRUE(eventually([&] { return !samePixels(grabWindow(server, window), first); }, changeTimeout))
            << "the water stands still";
    }

    void expectQuietEnd(std::chrono::milliseconds timeout)
    {
        const auto termination = saver.waitForExit(timeout);
        ASSERT_TRUE(termination) << "still running";
        EXPECT_TRUE(termination->exited && termination->status == 0) << describe(*termination);
        EXPECT_EQ(saver.output(), "");
        EXPECT_EQ(saver.errorOutput(), "");
    }

    XServer server;
    DemoProcess saver;
};

// Every way of naming the window to draw into.
struct NamedWindowCase {
    const char* name;
    std::vector<std::string> (*arguments)(WindowId window);
    bool fromEnvironment; // the window in XSCREENSAVER_WINDOW, as xscreensaver passes it
};

const NamedWindowCase namedWindowCases[] = {
    {"HexadecimalWindowId", [](WindowId w) { return std::vector<std::string>{"-window-id", hex(w)}; }, false},
    {"DecimalWindowId", [](WindowId w) { return std::vector<std::string>{"-window-id", std::to_string(w)}; }, false},
    {"DoubleDashWindowId", [](WindowId w) { return std::vector<std::string>{"--window-id=" + hex(w)}; }, false},
    {"XscreensaverWindow", [](WindowId) { return std::vector<std::string>{}; }, true},
    {"XscreensaverWindowOverRoot", [](WindowId) { return std::vector<std::string>{"--root"}; }, true},
};

void PrintTo(const NamedWindowCase& named, std::ostream* stream)
{
    *stream << named.name;
}

class NamedWindowTest : public SaverTest, public testing::WithParamInterface<NamedWindowCase> {};

TEST_P(NamedWindowTest, DrawsMovingWaterIntoTheWindow)
{
    const NamedWindowCase& named = GetParam();
    const WindowId window = createTestWindow(server, windowWidth, windowHeight, unpainted);
    ASSERT_NE(window, 0u);
    std::vector<std::string> environment;
    if (named.fromEnvironment)
        environment.push_back("XSCREENSAVER_WINDOW=" + hex(window));
    ASSERT_NO_FATAL_FAILURE(startSaver(named.arguments(window), environment));
    const Picture first = waitForWater(window);
    ASSERT_FALSE(HasFailure());
    expectMoving(window, first);
    // Nothing but the window: the rest of the screen keeps the root's weave.
    const Picture screen = grabRoot(server);
    EXPECT_GT(countColour(screen, {255, 255, 255}, {windowWidth, 0, screenWidth - windowWidth, screenHeight}), 0);
    saver.kill();
}

INSTANTIATE_TEST_SUITE_P(Saver, NamedWindowTest, testing::ValuesIn(namedWindowCases),
                         [](const testing::TestParamInfo<NamedWindowCase>& info) { return info.param.name; });

TEST_F(SaverTest, DrawsOnTheRootWindow)
{
    ASSERT_NO_FATAL_FAILURE(startSaver({"-root"}));
    const Picture first = waitForWater(rootWindow(server));
    ASSERT_FALSE(HasFailure());
    expectMoving(rootWindow(server), first);
}

// Desktops that cover the root with a window of their own name it the virtual root; -root
// draws there, where it can be seen.
TEST_F(SaverTest, DrawsOnTheVirtualRoot)
{
    const WindowId desktop = createTestWindow(server, windowWidth, windowHeight, unpainted);
    markVirtualRoot(server, desktop);
    ASSERT_NO_FATAL_FAILURE(startSaver({"--root"}));
    waitForWater(desktop);
}

// A window whose visual has no depth buffer gets a child window of a visual that has one.
TEST_F(SaverTest, DrawsIntoAWindowWithoutDepthBuffer)
{
    const auto window = createWindowWithoutDepthBuffer(server, windowWidth, windowHeight, unpainted);
    if (!window)
        GTEST_SKIP() << "this X server has no GL visual without a depth buffer";
    ASSERT_NO_FATAL_FAILURE(startSaver({"-window-id", hex(*window)}));
    const Picture first = waitForWater(*window);
    ASSERT_FALSE(HasFailure());
    expectMoving(*window, first);
}

// A wide screen, as the saver's settings fill it: -fit cover leaves no black at all, where the
// demo's view shows the plane in the middle of black.
TEST_F(SaverTest, FitCoverFillsAWideWindow)
{
    constexpr int bandWidth = 600;
    constexpr int bandHeight = 80;
    const WindowId covered = createTestWindow(server, bandWidth, bandHeight, unpainted);
    ASSERT_NE(covered, 0u);
    ASSERT_NO_FATAL_FAILURE(startSaver({"-window-id", hex(covered), "-fit", "cover"}));
    const Picture first = waitForWater(covered);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(blackShare(first), 0.0);
    expectMoving(covered, first);
    saver.kill();

    const WindowId demo = createTestWindow(server, bandWidth, bandHeight, unpainted);
    ASSERT_NO_FATAL_FAILURE(startSaver({"-window-id", hex(demo)}));
    Picture plane;
    EXPECT_TRUE(eventually(
        [&] {
            plane = grabWindow(server, demo);
            return !plane.empty() && countColour(plane, unpainted, {0, 0, bandWidth, bandHeight}) == 0;
        },
        startTimeout));
    EXPECT_GT(blackShare(plane), 0.5);
}

// After a resize the picture is what a saver started at the new size draws: the viewport and
// the projection follow; the new proportions show the plane's edges against the black.
TEST_F(SaverTest, FollowsAResize)
{
    constexpr int wideWidth = 400;
    constexpr int wideHeight = 160;
    const WindowId resized = createTestWindow(server, windowWidth, windowHeight, unpainted);
    ASSERT_NO_FATAL_FAILURE(startSaver({"-window-id", hex(resized)}));
    const Picture first = waitForWater(resized);
    ASSERT_FALSE(HasFailure());
    resizeTestWindow(server, resized, wideWidth, wideHeight);

    DemoProcess fresh;
    // Below the resized window, which it must not cover.
    const WindowId reference = createTestWindow(server, wideWidth, wideHeight, unpainted, 0, windowHeight);
    ASSERT_TRUE(fresh.start({program, {"-window-id", hex(reference)}, {"DISPLAY=" + server.displayName(), "XSCREENSAVER_WINDOW"}, {}}));
    Picture expected;
    ASSERT_TRUE(eventually(
        [&] {
            expected = grabWindow(server, reference);
            return countColour(expected, unpainted, {0, 0, wideWidth, wideHeight}) == 0 && weaveWhiteShare(expected) == 0.0;
        },
        startTimeout))
        << "the reference saver never drew";
    fresh.kill();

    double difference = 1.0;
    Picture picture;
    const bool followed = eventually(
        [&] {
            picture = grabWindow(server, resized);
            if (picture.width != wideWidth || picture.height != wideHeight)
                return false;
            difference = outlineDifference(planeMask(picture), planeMask(expected));
            return difference < sameOutline;
        },
        changeTimeout);
    EXPECT_TRUE(followed) << "outline difference " << difference << " to a saver started at the new size";

    EXPECT_GT(blackShare(expected), blackShare(first)) << "the new proportions should show more of the plane's edges";
}

struct SignalCase {
    const char* name;
    int number;
};

const SignalCase signalCases[] = {{"Sigterm", SIGTERM}, {"Sigint", SIGINT}};

void PrintTo(const SignalCase& signal, std::ostream* stream)
{
    *stream << signal.name;
}

class StopSignalTest : public SaverTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(StopSignalTest, EndsAtOnceWithStatusZero)
{
    const WindowId window = createTestWindow(server, windowWidth, windowHeight, unpainted);
    ASSERT_NO_FATAL_FAILURE(startSaver({"-window-id", hex(window)}));
    waitForWater(window);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(kill(saver.id(), GetParam().number), 0);
    expectQuietEnd(signalTimeout);
}

INSTANTIATE_TEST_SUITE_P(Saver, StopSignalTest, testing::ValuesIn(signalCases),
                         [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// Unpaced, the saver is always inside a frame or just after one when the window goes.
TEST_F(SaverTest, EndsQuietlyWhenItsWindowIsDestroyed)
{
    for (const char* delay : {"33333", "0"}) {
        SCOPED_TRACE(std::string("-delay ") + delay);
        const WindowId window = createTestWindow(server, windowWidth, windowHeight, unpainted);
        ASSERT_NO_FATAL_FAILURE(startSaver({"-window-id", hex(window), "-delay", delay}));
        waitForWater(window);
        ASSERT_FALSE(HasFailure());
        destroyTestWindow(server, window);
        expectQuietEnd(exitTimeout);
    }
}

// The X server ending under the saver, shut down or killed, is not how a daemon ends a
// screensaver (it destroys the window, or sends SIGTERM): the saver says it lost the display and
// ends with status 1, as the demo does. A server that shuts down destroys the windows first.
class LostDisplayTest : public SaverTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(LostDisplayTest, IsAFailure)
{
    const WindowId window = createTestWindow(server, windowWidth, windowHeight, unpainted);
    ASSERT_NO_FATAL_FAILURE(startSaver({"-window-id", hex(window)}));
    waitForWater(window);
    ASSERT_FALSE(HasFailure());
    const std::string display = server.displayName();
    server.stop(GetParam().number);
    const auto termination = saver.waitForExit(exitTimeout);
    ASSERT_TRUE(termination) << "still running";
    EXPECT_TRUE(termination->exited && termination->status == 1) << describe(*termination);
    EXPECT_EQ(saver.errorOutput(), "vellmar-saver: lost the connection to the X server of display " + display + "\n");
    EXPECT_EQ(saver.output(), "");
}

const SignalCase serverEndings[] = {{"ServerShutDown", SIGTERM}, {"ServerKilled", SIGKILL}};

INSTANTIATE_TEST_SUITE_P(Saver, LostDisplayTest, testing::ValuesIn(serverEndings),
                         [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

TEST_F(SaverTest, OwnWindowShowsTheWaterAndClosesWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(startSaver({}));
    const auto window = Xdotool(server.displayName()).findWindow("vellmar-saver", startTimeout);
    ASSERT_TRUE(window) << saver.errorOutput();
    waitForWater(*window);
    ASSERT_FALSE(HasFailure());
    sendDeleteWindow(server, *window);
    expectQuietEnd(exitTimeout);
}

TEST_F(SaverTest, FpsShowsTheReadoutInTheCorner)
{
    for (const bool fps : {false, true}) {
        SCOPED_TRACE(fps ? "-fps" : "no -fps");
        const WindowId window = createTestWindow(server, windowWidth, windowHeight, unpainted);
        std::vector<std::string> arguments = {"-window-id", hex(window)};
        if (fps)
            arguments.push_back("-fps");
        ASSERT_NO_FATAL_FAILURE(startSaver(arguments));
        Picture picture = waitForWater(window);
        ASSERT_FALSE(HasFailure());
        // The figures are 0 until the first half second has been measured: wait for more frames.
        if (fps) {
            EXPECT_TRUE(eventually(
                [&] {
                    picture = grabWindow(server, window);
                    return countColour(picture, readoutColour, saverReadoutCorner) >= saverReadoutLeast;
                },
                changeTimeout))
                << "the readout never showed";
            EXPECT_EQ(wordGaps(picture, readoutColour, readoutLine, blankLeast), readoutGaps)
                << "the words run together";
        } else {
            EXPECT_EQ(countColour(picture, readoutColour, saverReadoutCorner), 0);
        }
        EXPECT_EQ(countColour(picture, readoutColour,
                              {saverReadoutCorner.width, saverReadoutCorner.height, windowWidth, windowHeight}),
                  0)
            << "text outside the corner";
        saver.kill();
        destroyTestWindow(server, window);
    }
}

// What the saver cannot have: one line on standard error, nothing on standard output, a
// non-zero status, and no window of its own instead.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // each replaces the test's DISPLAY or XSCREENSAVER_WINDOW
    const char* reason;                   // part of the line
    int status;
};

const RefusalCase refusalCases[] = {
    {"MissingWindow", {"-window-id", "MISSING"}, {}, "no such window on display", 1},
    {"MissingWindowInEnvironment", {"-root"}, {"XSCREENSAVER_WINDOW=MISSING"}, "no such window on display", 1},
    {"WindowIdNotANumber", {"-window-id", "0xgarden"}, {}, "expected a window identifier", 2},
    {"WindowIdZero", {"-window-id", "0"}, {}, "expected a window identifier", 2},
    {"EnvironmentNotANumber", {}, {"XSCREENSAVER_WINDOW=window"}, "XSCREENSAVER_WINDOW: expected a window identifier", 1},
    {"NoDisplay", {"-root"}, {"DISPLAY=:4095"}, "cannot open display ':4095'", 1},
    {"UnsetDisplay", {"-root"}, {"DISPLAY"}, "cannot open a display: DISPLAY is not set", 1},
    {"RateOutOfRange", {"-rate", "0"}, {}, "-rate: expected steps per second", 2},
    {"DelayNegative", {"-delay", "-1"}, {}, "-delay: expected microseconds", 2},
    {"UnknownOption", {"-wireframe"}, {}, "unknown option '-wireframe'", 2},
};

void PrintTo(const RefusalCase& refusal, std::ostream* stream)
{
    *stream << refusal.name;
}

class RefusalTest : public SaverTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, SaysWhyInOneLine)
{
    const RefusalCase& refusal = GetParam();
    // A window that existed and is gone: its identifier names nothing now.
    const WindowId gone = createTestWindow(server, windowWidth, windowHeight, unpainted);
    destroyTestWindow(server, gone);
    const auto substitute = [&](std::string text) {
        const std::size_t at = text.find("MISSING");
        return at == std::string::npos ? text : text.replace(at, 7, hex(gone));
    };
    std::vector<std::string> arguments;
    std::transform(refusal.arguments.begin(), refusal.arguments.end(), std::back_inserter(arguments), substitute);
    std::vector<std::string> environment;
    for (const std::string& entry : {"DISPLAY=" + server.displayName(), std::string("XSCREENSAVER_WINDOW")}) {
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(refusal.environment.begin(), refusal.environment.end(),
                                          [&](const std::string& own) { return own.substr(0, own.find('=')) == name; });
        if (!replaced)
            environment.push_back(entry);
    }
    std::transform(refusal.environment.begin(), refusal.environment.end(), std::back_inserter(environment), substitute);
    ASSERT_TRUE(saver.start({program, arguments, environment, {}})) << saver.failure();

    const auto termination = saver.waitForExit(exitTimeout);
    ASSERT_TRUE(termination) << "still running";
    EXPECT_TRUE(termination->exited && termination->status == refusal.status) << describe(*termination);
    const std::string error = saver.errorOutput();
    EXPECT_NE(error.find(refusal.reason), std::string::npos) << error;
    EXPECT_EQ(error.find("vellmar-saver: "), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(error.back(), '\n');
    EXPECT_EQ(saver.output(), "");
}

INSTANTIATE_TEST_SUITE_P(Saver, RefusalTest, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// An installed saver whose maps cannot be read whole draws nothing: a floor it could not read would
// hide a broken installation behind black water. One line names the folder, the file and why; a
// map that is no file at all is named before the saver opens a window, and never opened.
TEST_F(SaverTest, RefusesInstalledMapsItCannotReadWhole)
{
    struct Case {
        const char* name;
        void (*make)(const fs::path& map1);
        const char* reason; // after the maps folder; empty: neither map is there
    };
    const Case cases[] = {
        {"Garbage", [](const fs::path& map1) { std::ofstream{map1} << std::string(1000, '?'); },
         ": map1.dat is not a gzip stream"},
        {"BrokenGzip",
         [](const fs::path& map1) {
             // A gzip header, then a deflate block of the reserved type 3.
             const char bytes[] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3, 7, 1, 2, 3, 4, 5, 6, 7, 8};
             std::ofstream{map1, std::ios::binary}.write(bytes, sizeof bytes);
         },
         ": map1.dat cannot be read: invalid block type"},
        {"SkyAsFloor",
         [](const fs::path& map1) { fs::copy_file(buildMaps / "map2.dat", map1); },
         ": map1.dat holds a 256 x 256 map of 4 bytes a pixel, not 1024 x 1024 of 3"},
        {"Directory", [](const fs::path& map1) { fs::create_directory(map1); }, ": map1.dat is a directory"},
        {"NamedPipe", [](const fs::path& map1) { ASSERT_EQ(mkfifo(map1.c_str(), 0644), 0); },
         ": map1.dat is a named pipe"},
        {"LinkToDevZero", [](const fs::path& map1) { fs::create_symlink("/dev/zero", map1); },
         ": map1.dat is a link to a character device (/dev/zero)"},
        {"Missing", [](const fs::path&) {}, ": map1.dat is missing"},
    };
    const vellmar::support::TemporaryDirectory scratch{"vellmar-saver-maps"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An installation under its own prefix, as cmake --install lays it out.
        const fs::path prefix = scratch.path() / c.name;
        const fs::path installed = prefix / saverFolder / fs::path(program).filename();
        const fs::path maps = prefix / dataFolder;
        fs::create_directories(installed.parent_path());
        fs::create_directories(maps);
        fs::copy_file(program, installed);
        fs::copy_file(buildMaps / "map2.dat", maps / "map2.dat");
        c.make(maps / "map1.dat");

        const WindowId window = createTestWindow(server, windowWidth, windowHeight, unpainted);
        DemoProcess installedSaver;
        ASSERT_TRUE(installedSaver.start({installed.string(), {"-window-id", hex(window)},
                                          {"DISPLAY=" + server.displayName(), "XSCREENSAVER_WINDOW"}, {}}))
            << installedSaver.failure();
        const auto termination = installedSaver.waitForExit(startTimeout);
        ASSERT_TRUE(termination) << "still running";
        EXPECT_TRUE(termination->exited && termination->status == 1) << describe(*termination);
        const std::string expected = "vellmar-saver: cannot use the maps in " + fs::canonical(maps).string() + c.reason + "\n";
        EXPECT_EQ(installedSaver.errorOutput(), expected);
        EXPECT_EQ(installedSaver.output(), "") << "the demo's own loader lines are not the saver's";
        destroyTestWindow(server, window);
    }
}


} // namespace
