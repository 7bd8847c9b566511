// The vellmar program itself in a real X server: its console report, its window, and what the
// mouse and the keys do to the picture. Every test has its own Xvfb, its own vellmar and its own
// working directory, so the tests run in parallel.
#include "harness/demoProcess.h"
#include "harness/demoSession.h"
#include "harness/glStrings.h"
#include "harness/mapFiles.h"
#include "harness/pictureMeasures.h"
#include "harness/screenshot.h"
#include "harness/thresholds.h"
#include "harness/timeouts.h"
#include "harness/xServer.h"
#include "harness/xdotool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vellmar::x11;
using namespace std::chrono_literals;

namespace {

const std::string program = VELLMAR_PROGRAM;

// Generous: the report comes after a GL context is made, and the first frame after a pause of
// five seconds, on a machine that other tests share.

constexpr int leftButton = 1;
constexpr int rightButton = 3;

// The drag's samples of the crater under the pointer (harness/thresholds.h measures it).
constexpr int dragSamples = 10;
constexpr auto dragSampleInterval = 250ms;
constexpr int framesPerDragSample = 5; // longer than the crater's flattest moments last

const std::string biTexturedLine = "fluid : 20000 ARB bi-textured triangles";
const std::string singleTexturedLine = "fluid : 40000 single-textured triangles";
const std::string missingImageLine = "error opening tex file";

// What the program prints at start-up on llvmpipe, which counts as a board with hardware
// transform and lighting and the default 32 MB memory class: advice on screens 1152 or more wide.
std::string expectedReport(const GlStrings& gl, int screenWidth, int screenHeight, bool advice,
                           const std::string& fluidLine)
{
    const std::string rule(61, '-');
    std::string report = "\n\n" + rule + "\n" + "Vellmar 0.91 - win32 release version - february 2001  \n" + rule +
                         "\n\n"
                         "Vellmar, a rippling water surface in real time\n"
                         "written by the Vellmar developers\n"
                         "floor and sky images by the Vellmar developers\n"
                         "thanks for watching - the Vellmar developers\n\n"
                         "-Press ESC to exit.\n"
                         "-Keep RIGHT mouse button down and move the mouse to rotate the plane\n"
                         "-Keep LEFT bouton down and move the mouse to perturb the fluid\n"
                         "-Press S to set to initial rotation\n\n";
    report += "vendor: " + gl.vendor + "\n";
    report += "model: " + gl.renderer + "\n";
    report += "hardware T&L class machine\n";
    report += "screen resolution : " + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "\n";
    if (advice)
        report += "performance can be low (lack of memory for OpenGL acceleration)\n"
                  "if you get such problem try to switch to 1024x768 or lower\n";
    report += fluidLine + "\n\n\n";
    return report;
}

// Flat water over a floor colour: the sky, the same blue everywhere, laid over it with its alpha.
int blendedBlue(const Colour& floor)
{
    return (floor.blue * (255 - skyAlpha) + skyBlue * skyAlpha + 127) / 255;
}

class DemoTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellmar-x11-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary directory";
        directory = pattern;
    }

    void TearDown() override
    {
        session.stop();
        if (!directory.empty())
            std::filesystem::remove_all(directory);
    }

    void startServer(int width, int height)
    {
        ASSERT_TRUE(session.startServer(width, height)) << session.failure();
        screenWidth = width;
        screenHeight = height;
        const auto strings = glStringsOn(server());
        ASSERT_TRUE(strings) << "no GLX context on " << server().displayName();
        // The class line and the advice below are those of llvmpipe.
        ASSERT_NE(strings->renderer.find("llvmpipe"), std::string::npos) << strings->renderer;
        gl = *strings;
    }

    void startDemo(const std::vector<std::string>& arguments, std::vector<std::string> environment = {})
    {
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(session.startDemo(command, program, std::move(environment), directory.string(), startTimeout))
            << session.failure();
    }

    // A server of this size, the test's images in the working directory, and the demo started there.
    void startWithImages(int width, int height, const std::vector<std::string>& arguments,
                         std::vector<std::string> environment = {})
    {
        ASSERT_NO_FATAL_FAILURE(startServer(width, height));
        ASSERT_TRUE(writeMapFiles(directory));
        ASSERT_NO_FATAL_FAILURE(startDemo(arguments, std::move(environment)));
    }

    XServer& server() { return session.server(); }
    DemoProcess& demo() { return session.demo(); }
    const Xdotool& input() const { return session.input(); }
    WindowId window() const { return session.window(); }
    Picture grab() const { return session.grab(); }

    // The first frame: until the demo draws, its window shows the root's weave.
    Picture waitUntilDrawn()
    {
        auto picture = session.waitUntilDrawn(startTimeout);
        EXPECT_TRUE(picture) << session.failure();
        return picture.value_or(Picture{});
    }

    // A picture of a frame drawn after the previous one; the water never stands still.
    Picture nextFrame(const Picture& previous)
    {
        auto picture = session.nextFrame(previous, changeTimeout);
        EXPECT_TRUE(picture) << session.failure();
        return picture.value_or(Picture{});
    }

    // Moves the pointer to a point of the window.
    void pointAt(int x, int y) { ASSERT_TRUE(session.pointAt(x, y)) << session.failure(); }

    // Turns the plane with a right-button drag until its outline has clearly changed, then
    // moves with no button so the spin stops; returns the outline once it holds still.
    std::vector<bool> turnPlane(const std::vector<bool>& initial, int x, int y)
    {
        pointAt(x, y);
        EXPECT_TRUE(input().press(rightButton));
        pointAt(x + 20, y);
        const bool turned =
            eventually([&] { return outlineDifference(planeMask(grab()), initial) > turnedOutline; }, changeTimeout);
        EXPECT_TRUE(input().release(rightButton));
        pointAt(x + 10, y);
        EXPECT_TRUE(turned) << "the outline never changed";

        std::vector<bool> outline;
        const bool still = eventually(
            [&] {
                const Picture before = grab();
                const Picture after = nextFrame(nextFrame(before));
                outline = planeMask(after);
                return outlineDifference(planeMask(before), outline) < sameOutline;
            },
            changeTimeout);
        EXPECT_TRUE(still) << "the plane kept turning";
        return outline;
    }

    // ESC, with the pointer in the window, which then has the keyboard.
    void quitWithEscape()
    {
        const auto termination = session.quitWithEscape(exitTimeout);
        ASSERT_TRUE(termination) << session.failure();
        EXPECT_TRUE(termination->exited && termination->status == 0) << describe(*termination);
    }

    std::filesystem::path directory;
    DemoSession session;
    int screenWidth = 0;
    int screenHeight = 0;
    GlStrings gl;
};

struct DrawingPath {
    const char* name;
    std::vector<std::string> environment;
    std::string fluidLine;
    std::string driverLine; // what Mesa itself prints about the environment, left out of the report
};

void PrintTo(const DrawingPath& path, std::ostream* stream)
{
    *stream << path.name;
}

class DrawingPathTest : public DemoTest, public testing::WithParamInterface<DrawingPath> {};

// Both paths draw the floor with the sky blended over it by the sky's alpha; the report names
// the path, on a 1024-wide screen without advice.
TEST_P(DrawingPathTest, ReportNamesThePathAndThePictureBlendsSkyOverFloor)
{
    ASSERT_NO_FATAL_FAILURE(startWithImages(1024, 768, {"window"}, GetParam().environment));
    ASSERT_TRUE(demo().waitForLine(GetParam().fluidLine, startTimeout)) << demo().output();

    const Picture picture = waitUntilDrawn();
    EXPECT_LT(blackShare(picture), 0.01) << "the plane should fill the window";
    const CalmColours calm = calmColours(picture);
    EXPECT_NEAR(calm.ground.blue, blendedBlue(floorGround), 3);
    EXPECT_NEAR(calm.line.blue, blendedBlue(floorLine), 3);

    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
    std::string output = demo().output();
    const std::string& driverLine = GetParam().driverLine;
    if (const auto at = output.find("\n" + driverLine + "\n"); !driverLine.empty() && at != std::string::npos)
        output.erase(at + 1, driverLine.size() + 1);
    EXPECT_EQ(output, expectedReport(gl, 1024, 768, false, GetParam().fluidLine));
}

INSTANTIATE_TEST_SUITE_P(Paths, DrawingPathTest,
                         testing::Values(DrawingPath{"OnePass", {}, biTexturedLine, ""},
                                           DrawingPath{"TwoPasses",
                                                       {"MESA_EXTENSION_OVERRIDE=-GL_ARB_multitexture"},
                                                       singleTexturedLine,
                                                       "Warning: extension 'GL_ARB_multitexture' cannot be disabled"}),
                         [](const testing::TestParamInfo<DrawingPath>& info) { return info.param.name; });

TEST_F(DemoTest, WideScreenGetsAdviceAndAnArgumentKeepsAWindow)
{
    ASSERT_NO_FATAL_FAILURE(startWithImages(1280, 1024, {"window"}));
    waitUntilDrawn();

    const auto box = windowBox(server(), window());
    ASSERT_TRUE(box);
    EXPECT_LT(box->width, screenWidth);
    EXPECT_LT(box->height, screenHeight);
    EXPECT_GT(weaveWhiteShare(grabRoot(server())), 0.2) << "the root should show around the window";

    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
    EXPECT_EQ(demo().output(), expectedReport(gl, 1280, 1024, true, biTexturedLine));
}

TEST_F(DemoTest, WithoutArgumentTheWindowCoversTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(startWithImages(800, 600, {}));
    waitUntilDrawn();

    EXPECT_TRUE(eventually(
        [&] {
            const auto box = windowBox(server(), window());
            return box && box->x == 0 && box->y == 0 && box->width == screenWidth && box->height == screenHeight;
        },
        changeTimeout));
    EXPECT_TRUE(eventually([&] { return weaveWhiteShare(grabRoot(server())) == 0.0; }, changeTimeout))
        << "the root still shows";
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

// The measure is the share of tinted pixels in a box around the pointer. The four travelling
// sources tint any box now and then, but pass on; a drag pokes the same cell every frame, so
// while it lasts the box never calms. So: calm at some moment before, disturbed throughout the
// drag, calm again at some moment after it. Where a source's waves cross the crater they can
// flatten it for a frame or three, so each sample during the drag is the most disturbed of a
// few frames in a row.
TEST_F(DemoTest, LeftDragDisturbsTheWaterUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(startWithImages(640, 480, {"window"}));
    const Picture first = waitUntilDrawn();
    const CalmColours calm = calmColours(first);
    const int x = first.width / 2;
    const int y = first.height / 2;
    const Box underPointer{x - pokeBoxHalf, y - pokeBoxHalf, 2 * pokeBoxHalf, 2 * pokeBoxHalf};
    const auto measure = [&] { return disturbance(grab(), underPointer, calm); };
    const auto mostDisturbedOfFrames = [&] {
        Picture picture = grab();
        double most = disturbance(picture, underPointer, calm);
        for (int i = 1; i < framesPerDragSample; ++i) {
            picture = nextFrame(picture);
            most = std::max(most, disturbance(picture, underPointer, calm));
        }
        return most;
    };

    ASSERT_NO_FATAL_FAILURE(pointAt(x, y));
    EXPECT_TRUE(eventually([&] { return measure() < calmWater; }, changeTimeout)) << "never calm without a drag";

    ASSERT_TRUE(input().press(leftButton));
    ASSERT_NO_FATAL_FAILURE(pointAt(x + 2, y));
    EXPECT_TRUE(eventually([&] { return measure() > disturbedWater; }, changeTimeout)) << "no crater";
    std::vector<double> during;
    for (int i = 0; i < dragSamples; ++i) {
        std::this_thread::sleep_for(dragSampleInterval);
        during.push_back(mostDisturbedOfFrames());
    }
    EXPECT_GT(*std::min_element(during.begin(), during.end()), disturbedWater)
        << "the water under the pointer calmed during the drag";

    ASSERT_TRUE(input().release(leftButton));
    ASSERT_NO_FATAL_FAILURE(pointAt(x, y));
    EXPECT_TRUE(eventually([&] { return measure() < calmWater; }, changeTimeout)) << "never calm after the drag";
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

TEST_F(DemoTest, RightDragSpinsThePlaneAndSReturnsToTheInitialView)
{
    ASSERT_NO_FATAL_FAILURE(startWithImages(640, 480, {"window"}));
    const Picture first = waitUntilDrawn();
    const std::vector<bool> initial = planeMask(first);

    const std::vector<bool> turned = turnPlane(initial, first.width / 2, first.height / 2);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(outlineDifference(turned, initial), turnedOutline) << "the spin should hold where it stopped";

    ASSERT_TRUE(input().key("S"));
    EXPECT_TRUE(eventually([&] { return outlineDifference(planeMask(grab()), initial) < sameOutline; }, changeTimeout))
        << "the initial outline did not come back";
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

// After a turn, so that a reset would show; "S" at the end shows that keys reach the window.
TEST_F(DemoTest, OtherKeysLeaveTheViewAndTheProgramAlone)
{
    ASSERT_NO_FATAL_FAILURE(startWithImages(640, 480, {"window"}));
    const Picture first = waitUntilDrawn();
    const std::vector<bool> initial = planeMask(first);
    const std::vector<bool> turned = turnPlane(initial, first.width / 2, first.height / 2);
    ASSERT_FALSE(HasFailure());

    for (const char* key : {"a", "space", "Return"})
        ASSERT_TRUE(input().key(key));
    const Picture after = nextFrame(nextFrame(grab()));
    EXPECT_LT(outlineDifference(planeMask(after), turned), sameOutline);
    EXPECT_TRUE(demo().running());

    ASSERT_TRUE(input().key("S"));
    EXPECT_TRUE(eventually([&] { return outlineDifference(planeMask(grab()), initial) < sameOutline; }, changeTimeout));
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

// A rate so low that no step comes due while the test runs: the water stands still and every
// frame is the same picture, so the readout can be compared pixel for pixel. The picture from
// before it first showed is the picture of a run that never showed it.
TEST_F(DemoTest, FixedRateIsTakenAndTheReadoutComesAndGoesWithoutATrace)
{
    ASSERT_NO_FATAL_FAILURE(startWithImages(640, 480, {"window"}, {"VELLMAR_RATE=0.001"}));
    ASSERT_TRUE(demo().waitForLine("fixed simulation rate: 0.001 steps per second", startTimeout)) << demo().output();
    const Picture still = waitUntilDrawn();
    ASSERT_NO_FATAL_FAILURE(pointAt(still.width / 2, still.height / 2));

    for (const char* key : {"f", "F"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(input().key(key));
        Picture shown;
        ASSERT_TRUE(eventually([&] { return !samePixels(shown = grab(), still); }, changeTimeout))
            << "the readout never showed";
        const ChangedPixels changed = changedPixels(shown, still, readoutCorner);
        EXPECT_GT(changed.all, readoutLeast) << "too little text";
        EXPECT_EQ(changed.outsideBox, 0) << "the readout reached beyond its corner";

        ASSERT_TRUE(input().key(key));
        EXPECT_TRUE(eventually([&] { return samePixels(grab(), still); }, changeTimeout))
            << "hidden again, the picture is not the one from before";
    }
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
    EXPECT_EQ(demo().output(), expectedReport(gl, 640, 480, false, biTexturedLine)
                                   + "fixed simulation rate: 0.001 steps per second\n");
}

// "0.001x" read up to its junk would stand the water still; refused, the water moves on.
TEST_F(DemoTest, BadRateGetsAMessageAndOneStepPerFrame)
{
    ASSERT_NO_FATAL_FAILURE(startWithImages(640, 480, {"window"}, {"VELLMAR_RATE=0.001x"}));
    const std::string message = "VELLMAR_RATE: expected steps per second, a number from 0.001 to 1000, got "
                                "'0.001x'; the water takes one step per frame";
    ASSERT_TRUE(demo().waitForLine(message, startTimeout)) << demo().output();
    nextFrame(nextFrame(waitUntilDrawn()));
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
    EXPECT_EQ(demo().output(), expectedReport(gl, 640, 480, false, biTexturedLine) + message + "\n");
}

// Without its images the plane is black on black: drawing shows only as the root's weave
// giving way in the window. Started from a folder without them, the demo says where it looked.
TEST_F(DemoTest, MissingImagesAreReportedAndTheDemoRunsOn)
{
    ASSERT_NO_FATAL_FAILURE(startServer(640, 480));
    ASSERT_NO_FATAL_FAILURE(startDemo({"window"}));
    const Picture first = waitUntilDrawn();
    EXPECT_EQ(blackShare(first), 1.0);

    const int x = first.width / 2;
    const int y = first.height / 2;
    for (const int button : {leftButton, rightButton}) {
        ASSERT_NO_FATAL_FAILURE(pointAt(x, y));
        ASSERT_TRUE(input().press(button));
        ASSERT_NO_FATAL_FAILURE(pointAt(x + 20, y + 10));
        ASSERT_TRUE(input().release(button));
    }
    ASSERT_NO_FATAL_FAILURE(pointAt(x, y));
    ASSERT_TRUE(input().key("S"));
    EXPECT_EQ(blackShare(grab()), 1.0);
    EXPECT_TRUE(demo().running());

    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
    // Each file named beside the plain line, with the folder it was looked for in and the reason.
    const auto missing = [this](const char* fileName) {
        return missingImageLine + "\n" + fileName + ": cannot open it in " + std::filesystem::canonical(directory).string()
            + ": No such file or directory\n";
    };
    EXPECT_EQ(demo().output(),
              expectedReport(gl, 640, 480, false, biTexturedLine) + missing("map2.dat") + missing("map1.dat"));
}

// The window cannot be made: no display at all, or a display without GLX. The toolkit's reason
// stays for the user, then without a display what would give one (Xwayland, on a Wayland
// desktop), then the demo's own line and status -1, before any report of the board.
TEST(WindowFailure, EndsWithItsOwnLineAndStatus)
{
    struct Case {
        const char* name;
        bool server;          // an X server without GLX; else no display at all
        const char* wayland;  // WAYLAND_DISPLAY, or null for none
        const char* reason;
        const char* advice;   // null: none expected
    };
    const Case cases[] = {
        {"no display", false, nullptr, "failed to open display",
         "vellmar draws in an X window and needs an X display; DISPLAY is not set.\n"
         "A Wayland desktop provides one through Xwayland"},
        {"Wayland without Xwayland", false, "wayland-0", "failed to open display",
         "This Wayland session runs no Xwayland: Wayland desktops provide an X display through it"},
        {"no GLX", true, nullptr, "GLX", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        XServer server;
        std::vector<std::string> environment{"DISPLAY", "WAYLAND_DISPLAY"};
        if (test.server) {
            ASSERT_TRUE(server.start(640, 480, {"-extension", "GLX"})) << server.failure();
            environment = {"DISPLAY=" + server.displayName()};
        }
        if (test.wayland != nullptr)
            environment.push_back(std::string("WAYLAND_DISPLAY=") + test.wayland);
        DemoProcess demo;
        ASSERT_TRUE(demo.start({program, {"window"}, environment, std::filesystem::temp_directory_path().string()}))
            << demo.failure();
        const auto termination = demo.waitForExit(startTimeout);
        ASSERT_TRUE(termination);
        EXPECT_TRUE(termination->exited && termination->status == 255) << describe(*termination);
        const std::string errors = demo.errorOutput();
        const std::size_t reason = errors.find(test.reason);
        const std::size_t ours = errors.find("Error, couldn't open window\n");
        EXPECT_NE(reason, std::string::npos) << errors;
        EXPECT_NE(ours, std::string::npos) << errors;
        EXPECT_LT(reason, ours) << errors;
        if (test.advice != nullptr) {
            const std::size_t advice = errors.find(test.advice);
            EXPECT_NE(advice, std::string::npos) << errors;
            EXPECT_GT(advice, reason) << errors;
            EXPECT_LT(advice, ours) << errors;
        } else {
            EXPECT_EQ(errors.find("Xwayland"), std::string::npos) << errors;
        }
        EXPECT_EQ(demo.output().find("vendor:"), std::string::npos) << demo.output();
    }
}

} // namespace
