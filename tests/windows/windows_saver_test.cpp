// vellmar.scr under Wine on Xvfb: /s over the whole screen until a key, a click or a real move of
// the mouse, with its readout on request and, when it cannot draw, the reason over it until
// seen; /p in the window of preview-host.exe, a stand-in for the preview of Windows'
// screensaver settings, filling it, following its size and ending with it; /c and no argument,
// the settings.
#include "harness/demoProcess.h"
#include "harness/demoSession.h"
#include "harness/mapFiles.h"
#include "harness/pictureMeasures.h"
#include "harness/screenshot.h"
#include "harness/thresholds.h"
#include "harness/timeouts.h"
#include "windows/wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace vellmar::windows;
using namespace vellmar::x11;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr auto escapeAgain = std::chrono::milliseconds(5s);
constexpr auto stillRunning = 3s; // input that must not end the saver: it still runs after this
constexpr int screenWidth = 800;
constexpr int screenHeight = 600;

const std::string settingsTitle = "Vellmar screensaver settings";
const std::string previewTitle = "Vellmar preview host";
const std::string saverTitle = "Vellmar screensaver";
const std::string failureTitle = "Vellmar screensaver cannot start";
const std::string settingsKey = "HKCU\\Software\\Vellmar";

int blendedBlue(const Colour& floor)
{
    return (floor.blue * (255 - skyAlpha) + skyBlue * skyAlpha + 127) / 255;
}

// The saver's calm water: the test floor's two colours under the sky.
void expectWater(const Picture& picture)
{
    ASSERT_FALSE(picture.empty());
    EXPECT_LT(blackShare(picture), 0.5) << "mostly black: no water";
    const CalmColours calm = calmColours(picture);
    EXPECT_NEAR(calm.ground.blue, blendedBlue(floorGround), 3);
    EXPECT_NEAR(calm.line.blue, blendedBlue(floorLine), 3);
}

// Wine's selection colour is a light blue, the one colour of the dialog that is not grey.
int highlightedPixels(const Picture& picture)
{
    return int(std::ranges::count_if(picture.pixels, [](const Colour& colour) {
        return colour.blue > colour.red + 100 && colour.blue > colour.green + 50;
    }));
}

class WindowsSaverTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vellmar-wine-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary folder";
        directory = fs::canonical(pattern);
        // The zip's layout: the screensaver beside its maps.
        ASSERT_TRUE(writeMapFiles(directory));
        fs::copy_file(saverProgram(), directory / "vellmar.scr");
        ASSERT_TRUE(session.startServer(screenWidth, screenHeight)) << session.failure();
    }

    void TearDown() override
    {
        session.stop();
        endWine();
        fs::remove_all(directory);
    }

    // A Windows program of the test folder, started there; title: the window to wait for.
    void start(const fs::path& program, const std::vector<std::string>& arguments, const std::string& title)
    {
        ASSERT_TRUE(session.startDemo(underWine(program, arguments), title, wineEnvironment(), directory.string(),
                                      wineStartTimeout))
            << session.failure() << "\n" << wineProcesses();
    }

    void startFullscreen() { ASSERT_NO_FATAL_FAILURE(start(directory / "vellmar.scr", {"/s"}, saverTitle)); }

    Picture waitForWater()
    {
        Picture picture;
        EXPECT_TRUE(eventually(
            [&] {
                picture = session.grab();
                return !picture.empty() && weaveWhiteShare(picture) == 0.0 && blackShare(picture) < 0.5;
            },
            wineStartTimeout))
            << "no water drawn";
        return picture;
    }

    // The dialog opens with the rate's field focused and its text selected; an edit control
    // shows its selection only while it has the keyboard focus. Keys sent before that, while
    // Wine still maps and activates the dialog, are lost.
    void waitForFocusedField()
    {
        EXPECT_TRUE(eventually([&] { return highlightedPixels(session.grab()) > 0; }, wineStartTimeout))
            << "the dialog never showed its rate's field focused";
    }

    void expectEndsWithSuccess()
    {
        const auto termination = session.demo().waitForExit(wineExitTimeout);
        ASSERT_TRUE(termination) << "still running; output:\n" << session.demo().errorOutput();
        EXPECT_TRUE(termination->exited && termination->status == 0) << vellmar::support::describe(*termination);
    }

    fs::path directory;
    DemoSession session;
};

TEST_F(WindowsSaverTest, FullscreenCoversTheScreenWithWater)
{
    ASSERT_NO_FATAL_FAILURE(startFullscreen());
    const Picture picture = waitForWater();
    ASSERT_NO_FATAL_FAILURE(expectWater(picture));
    const auto box = windowBox(session.server(), session.window());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, screenWidth);
    EXPECT_EQ(box->height, screenHeight);
    EXPECT_TRUE(session.input().key("a"));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithSuccess());
}

int readoutPixels(const Picture& picture)
{
    int count = 0;
    for (int y = readoutCorner.y; y < std::min(picture.height, readoutCorner.y + readoutCorner.height); ++y)
        for (int x = readoutCorner.x; x < std::min(picture.width, readoutCorner.x + readoutCorner.width); ++x) {
            const Colour& pixel = picture.at(x, y);
            count += pixel.red == readoutColour.red && pixel.green == readoutColour.green &&
                     pixel.blue == readoutColour.blue;
        }
    return count;
}

// The user's settings, as the dialog saves them, for the next start.
void saveSetting(const std::string& name, const std::string& type, const std::string& value)
{
    const auto added = runUnderWine("reg", {"add", settingsKey + "\\Screensaver", "/v", name, "/t", type, "/d", value, "/f"},
                                    wineStartTimeout);
    ASSERT_EQ(added.status, 0) << added.output;
}

void forgetSettings()
{
    runUnderWine("reg", {"delete", settingsKey, "/f"}, wineStartTimeout);
}

// The settings' box that fills the screen: the water seen from above leaves no black at all.
TEST_F(WindowsSaverTest, FillingTheScreenLeavesNoBlack)
{
    ASSERT_NO_FATAL_FAILURE(saveSetting("FillScreen", "REG_DWORD", "1"));
    endWine(); // reg's wineserver has no display: the saver starts Wine afresh on the test's
    ASSERT_NO_FATAL_FAILURE(startFullscreen());
    Picture picture;
    EXPECT_TRUE(eventually(
        [&] {
            picture = session.grab();
            return !picture.empty() && weaveWhiteShare(picture) == 0.0 && blackShare(picture) == 0.0;
        },
        wineStartTimeout))
        << "black left: " << (picture.empty() ? 1.0 : blackShare(picture));
    EXPECT_TRUE(session.input().key("a"));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithSuccess());
    forgetSettings(); // the next tests' defaults
}

// With the frame rate shown, the readout's words keep their blanks, which Mesa's lists for a
// font's glyphs without pixels would lose.
TEST_F(WindowsSaverTest, ReadoutKeepsTheBlanksBetweenItsWords)
{
    ASSERT_NO_FATAL_FAILURE(saveSetting("ShowFrameRate", "REG_DWORD", "1"));
    endWine();
    ASSERT_NO_FATAL_FAILURE(startFullscreen());
    waitForWater();
    Picture picture;
    EXPECT_TRUE(eventually(
        [&] {
            picture = session.grab();
            return readoutPixels(picture) >= readoutLeast;
        },
        changeTimeout))
        << "the readout never showed";
    EXPECT_EQ(wordGaps(picture, readoutColour, readoutCorner, blankLeast), readoutGaps) << "the words run together";
    EXPECT_TRUE(session.input().key("a"));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithSuccess());
    forgetSettings();
}

// Maps that cannot be read whole, found only once the saver's window covers the screen: the
// reason shows in a box above that window, where a move of the mouse, which would end the
// saver, leaves both; the saver ends, with the failure's status, once the box is closed.
TEST_F(WindowsSaverTest, FailureAfterItsWindowOpensShowsAboveItUntilSeen)
{
    const fs::path floor = directory / "map1.dat";
    fs::resize_file(floor, fs::file_size(floor) / 2);
    ASSERT_TRUE(session.input().moveTo(screenWidth / 2, screenHeight / 2));
    ASSERT_NO_FATAL_FAILURE(start(directory / "vellmar.scr", {"/s"}, saverTitle));
    const auto box = session.input().findWindow(failureTitle, wineStartTimeout);
    ASSERT_TRUE(box) << "no box with the reason; output:\n" << session.demo().errorOutput();

    // Above the black saver: the box's own pixels show where it lies on the screen.
    const auto showsTheBox = [&] {
        const auto place = windowBox(session.server(), *box);
        const Picture screen = grabRoot(session.server());
        if (!place || screen.empty())
            return false;
        int lit = 0;
        for (int y = std::max(place->y, 0); y < std::min(place->y + place->height, screen.height); ++y)
            for (int x = std::max(place->x, 0); x < std::min(place->x + place->width, screen.width); ++x)
                lit += !isBlack(screen.at(x, y));
        return lit > place->width * place->height / 2;
    };
    EXPECT_TRUE(eventually(showsTheBox, changeTimeout)) << "the box is hidden under the saver";
    const auto saverPlace = windowBox(session.server(), session.window());
    ASSERT_TRUE(saverPlace) << "the saver's window went with the box up";
    EXPECT_EQ(saverPlace->width, screenWidth);

    // Over the saver's window, away from the box in the middle.
    ASSERT_TRUE(session.input().moveTo(40, 40));
    ASSERT_TRUE(session.input().moveTo(80, 60));
    EXPECT_FALSE(session.demo().waitForExit(stillRunning)) << "a move of the mouse ended it before the box was seen";
    const auto stillThere = windowBox(session.server(), session.window());
    EXPECT_TRUE(stillThere && stillThere->width == screenWidth) << "a move of the mouse closed the saver's window";
    EXPECT_TRUE(showsTheBox()) << "the box went with the move";

    // The box has the keyboard: Return is its OK. Under load Wine may not have activated it yet.
    const auto deadline = std::chrono::steady_clock::now() + wineExitTimeout;
    std::optional<vellmar::support::Termination> termination;
    while (!termination && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(session.input().key("Return"));
        termination = session.demo().waitForExit(escapeAgain);
    }
    ASSERT_TRUE(termination) << "closing the box did not end it";
    EXPECT_TRUE(termination->exited && termination->status == 1) << vellmar::support::describe(*termination);
    EXPECT_NE(session.demo().errorOutput().find("map1.dat"), std::string::npos) << session.demo().errorOutput();
}

struct Ending {
    const char* name;
    // What the test does with the pointer first at the screen's middle.
    bool (*act)(const Xdotool& input);
};

void PrintTo(const Ending& ending, std::ostream* stream)
{
    *stream << ending.name;
}

class SaverEndingTest : public WindowsSaverTest, public testing::WithParamInterface<Ending> {};

// A pointer that only jitters by a pixel or two leaves it running; the first real input ends it.
TEST_P(SaverEndingTest, EndsOnInput)
{
    ASSERT_TRUE(session.input().moveTo(screenWidth / 2, screenHeight / 2));
    ASSERT_NO_FATAL_FAILURE(startFullscreen());
    waitForWater();
    ASSERT_TRUE(session.input().moveTo(screenWidth / 2 + 2, screenHeight / 2 + 1));
    EXPECT_FALSE(session.demo().waitForExit(stillRunning)) << "a jitter of the pointer ended it";
    ASSERT_TRUE(GetParam().act(session.input()));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithSuccess());
}

INSTANTIATE_TEST_SUITE_P(
    Input, SaverEndingTest,
    testing::Values(Ending{"Key", [](const Xdotool& input) { return input.key("space"); }},
                      Ending{"Click", [](const Xdotool& input) { return input.press(1) && input.release(1); }},
                      Ending{"Move",
                             [](const Xdotool& input) { return input.moveTo(screenWidth / 2 + 40, screenHeight / 2); }}),
    [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

class PreviewTest : public WindowsSaverTest, public testing::WithParamInterface<bool> {};

// The handle after a blank ("/p 1234") or a colon ("/p:1234"): the saver's window fills the
// host's client area, follows it to a larger size, and the saver ends with status 0 when the
// host's window goes. Wine shows nothing of GL drawn into a window of another process, so the
// host names the saver's window and its size instead of the test looking at the water; /s
// above shows the same frame's pixels.
TEST_P(PreviewTest, FillsTheWindowFollowsItsSizeAndEndsWithIt)
{
    fs::copy_file(previewHostProgram(), directory / "preview-host.exe");
    std::vector<std::string> arguments{"vellmar.scr"};
    if (GetParam())
        arguments.push_back("colon");
    ASSERT_NO_FATAL_FAILURE(start(directory / "preview-host.exe", arguments, previewTitle));
    DemoProcess& host = session.demo();
    ASSERT_TRUE(host.waitForLine("saver started\r", wineStartTimeout)) << host.errorOutput();
    ASSERT_TRUE(host.waitForLine("preview 240x180\r", wineStartTimeout)) << host.output();

    ASSERT_TRUE(session.pointAt(120, 90));
    ASSERT_TRUE(session.input().key("r"));
    ASSERT_TRUE(host.waitForLine("resized to 400x300\r", changeTimeout)) << host.output();
    EXPECT_TRUE(host.waitForLine("preview 400x300\r", changeTimeout)) << host.output();

    ASSERT_TRUE(session.input().key("Escape"));
    EXPECT_TRUE(host.waitForLine("saver ended with status 0\r", wineExitTimeout)) << host.output();
    ASSERT_NO_FATAL_FAILURE(expectEndsWithSuccess());
}

INSTANTIATE_TEST_SUITE_P(Handle, PreviewTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Colon" : "Blank"; });

// What Windows' "Settings" button and a double click on the file start: the settings dialog,
// which Escape closes without a change.
TEST_F(WindowsSaverTest, SettingsDialogOnCAndWithoutArguments)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"/c"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(arguments.empty() ? "no argument" : arguments.front());
        ASSERT_NO_FATAL_FAILURE(start(directory / "vellmar.scr", arguments, settingsTitle));
        waitForFocusedField();
        ASSERT_TRUE(session.pointAt(10, 10));
        // Wine routes a key to the active window, which a dialog under load may not be yet
        // when its field shows the focus: Escape again until the dialog ends.
        const auto deadline = std::chrono::steady_clock::now() + wineExitTimeout;
        std::optional<vellmar::support::Termination> termination;
        while (!termination && std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(session.input().key("Escape"));
            termination = session.demo().waitForExit(escapeAgain);
        }
        ASSERT_TRUE(termination) << "Escape never closed it; output:\n" << session.demo().errorOutput();
        EXPECT_TRUE(termination->exited && termination->status == 0) << vellmar::support::describe(*termination);
    }
}

// A handle that names no window, as a stale shortcut would pass it: the dialog opens on its own
// and says so on standard error, where it would otherwise show nothing and report success.
TEST_F(WindowsSaverTest, SettingsForAWindowThatIsNotThereOpenOnTheirOwn)
{
    ASSERT_NO_FATAL_FAILURE(start(directory / "vellmar.scr", {"/c:987654321"}, settingsTitle));
    waitForFocusedField();
    ASSERT_TRUE(session.pointAt(10, 10));
    const auto deadline = std::chrono::steady_clock::now() + wineExitTimeout;
    std::optional<vellmar::support::Termination> termination;
    while (!termination && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(session.input().key("Escape"));
        termination = session.demo().waitForExit(escapeAgain);
    }
    ASSERT_TRUE(termination) << "Escape never closed it; output:\n" << session.demo().errorOutput();
    EXPECT_TRUE(termination->exited && termination->status == 0) << vellmar::support::describe(*termination);
    EXPECT_NE(session.demo().errorOutput().find("no window 987654321"), std::string::npos)
        << session.demo().errorOutput();
}

// A rate typed into the dialog and confirmed is kept for the user, as the text typed.
TEST_F(WindowsSaverTest, SettingsDialogKeepsTheRateTyped)
{
    ASSERT_NO_FATAL_FAILURE(start(directory / "vellmar.scr", {"/c"}, settingsTitle));
    waitForFocusedField();
    ASSERT_TRUE(session.pointAt(10, 10));
    // The dialog opens with the rate's field focused and its text selected: typing replaces it.
    ASSERT_TRUE(session.input().run({"key", "--delay", "100", "4", "5", "period", "5", "Return"}));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithSuccess());
    const auto query = runUnderWine("reg", {"query", "HKCU\\Software\\Vellmar\\Screensaver", "/v", "StepsPerSecond"},
                                    wineStartTimeout);
    EXPECT_EQ(query.status, 0) << query.output;
    EXPECT_NE(query.output.find("45.5"), std::string::npos) << query.output;
    forgetSettings(); // the next tests' defaults
}

} // namespace
