// vellmar.exe under Wine on Xvfb: the same report as the native demo on the same Mesa, the
// water in its window, the keys and drags, ESC's status, the missing maps named with their
// folder; and vellmar-maps.exe making the native tool's maps. Each test has its own Xvfb and
// working folder, and the prefix's Wine to itself.
#include "harness/demoProcess.h"
#include "harness/demoSession.h"
#include "harness/glStrings.h"
#include "harness/mapFiles.h"
#include "harness/pictureMeasures.h"
#include "harness/screenshot.h"
#include "harness/thresholds.h"
#include "harness/timeouts.h"
#include "windows/wine.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace vellmar::windows;
using namespace vellmar::x11;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr int leftButton = 1;
constexpr int rightButton = 3;

// The report is held this long before the water starts; the test sees both a little late.
constexpr auto reportHold = 4s;

const std::string biTexturedLine = "fluid : 20000 ARB bi-textured triangles";

// Windows' console text ends its lines with "\r\n": the line as the demo process writes it.
std::string windowsLine(const std::string& line)
{
    return line + "\r";
}

int blendedBlue(const Colour& floor)
{
    return (floor.blue * (255 - skyAlpha) + skyBlue * skyAlpha + 127) / 255;
}

class WindowsDemoTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vellmar-wine-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary folder";
        directory = fs::canonical(pattern);
    }

    void TearDown() override
    {
        session.stop();
        endWine();
        if (!directory.empty())
            fs::remove_all(directory);
    }

    void startServer(int width, int height)
    {
        ASSERT_TRUE(session.startServer(width, height)) << session.failure();
        const auto strings = glStringsOn(session.server());
        ASSERT_TRUE(strings) << "no GLX context on " << session.server().displayName();
        gl = *strings;
    }

    // The program in the folder that holds its maps, as the zip and the installer lay it out.
    void placeProgramWithMaps()
    {
        ASSERT_TRUE(writeMapFiles(directory));
        fs::copy_file(demoProgram(), directory / "vellmar.exe");
        program = directory / "vellmar.exe";
    }

    void startDemo(const std::vector<std::string>& arguments, std::vector<std::string> environment = {})
    {
        if (program.empty())
            program = demoProgram();
        for (const std::string& entry : wineEnvironment())
            environment.push_back(entry);
        // The window's title is the program's path as Windows sees it.
        ASSERT_TRUE(session.startDemo(underWine(program, arguments), windowsPath(program), std::move(environment),
                                      directory.string(), wineStartTimeout))
            << session.failure();
    }

    // The native demo's report on the same server and images, up to its triangle-count line and
    // the blank lines written with it.
    std::string nativeReport()
    {
        DemoProcess native;
        EXPECT_TRUE(native.start({(nativeBuild / "vellmar").string(), {"window"},
                                  {"DISPLAY=" + session.server().displayName()}, directory.string()}))
            << native.failure();
        EXPECT_TRUE(native.waitForLine(biTexturedLine, wineStartTimeout)) << native.output() << native.errorOutput();
        native.kill();
        return native.output();
    }

    Picture waitUntilDrawn()
    {
        auto picture = session.waitUntilDrawn(wineStartTimeout);
        EXPECT_TRUE(picture) << session.failure();
        return picture.value_or(Picture{});
    }

    void pointAt(int x, int y) { ASSERT_TRUE(session.pointAt(x, y)) << session.failure(); }

    void quitWithEscape()
    {
        const auto termination = session.quitWithEscape(wineExitTimeout);
        ASSERT_TRUE(termination) << session.failure();
        EXPECT_TRUE(termination->exited && termination->status == 0) << vellmar::support::describe(*termination);
    }

    Picture grab() const { return session.grab(); }
    DemoProcess& demo() { return session.demo(); }
    const Xdotool& input() const { return session.input(); }

    // Started from its folder without the maps: the two lines naming each file with the folder.
    void expectMissingMapsNamedWithTheirFolder()
    {
        ASSERT_NO_FATAL_FAILURE(startServer(640, 480));
        ASSERT_NO_FATAL_FAILURE(startDemo({"window"}));
        const Picture first = waitUntilDrawn();
        EXPECT_EQ(blackShare(first), 1.0);
        ASSERT_NO_FATAL_FAILURE(quitWithEscape());
        const auto missing = [this](const char* fileName) {
            return "error opening tex file\n" + std::string(fileName) + ": cannot open it in " + windowsPath(directory)
                + ": No such file or directory\n";
        };
        const std::string output = unixLines(demo().output());
        EXPECT_NE(output.find(missing("map2.dat") + missing("map1.dat")), std::string::npos) << output;
    }

    fs::path directory;
    fs::path program;
    DemoSession session;
    GlStrings gl;
};

TEST_F(WindowsDemoTest, ReportIsTheNativeDemosAndTheWaterShowsItsColoursAfterTheHold)
{
    ASSERT_NO_FATAL_FAILURE(startServer(1024, 768));
    ASSERT_NO_FATAL_FAILURE(placeProgramWithMaps());
    const std::string expected = nativeReport();
    ASSERT_NE(expected.find("vendor: " + gl.vendor + "\n"), std::string::npos) << expected;

    ASSERT_NO_FATAL_FAILURE(startDemo({"window"}));
    ASSERT_TRUE(demo().waitForLine(windowsLine(biTexturedLine), wineStartTimeout)) << demo().output();
    const auto reported = std::chrono::steady_clock::now();
    const Picture picture = waitUntilDrawn();
    EXPECT_GE(std::chrono::steady_clock::now() - reported, reportHold) << "the water came before the hold was over";

    EXPECT_LT(blackShare(picture), 0.01) << "the plane should fill the window";
    const CalmColours calm = calmColours(picture);
    EXPECT_NEAR(calm.ground.blue, blendedBlue(floorGround), 3);
    EXPECT_NEAR(calm.line.blue, blendedBlue(floorLine), 3);

    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
    EXPECT_EQ(unixLines(demo().output()), expected);
    // Wine needs DISPLAY, which names the X display, as it does under WSL or beside an X server
    // on Windows: freeglut's Windows start never sees it, and complains of no display device.
    EXPECT_EQ(demo().errorOutput().find("CreateDC failed"), std::string::npos) << demo().errorOutput();
}

// A left drag keeps a crater under the pointer; a right drag turns the plane, "S" turns it back.
TEST_F(WindowsDemoTest, DragsPokeAndTurnAndSReturnsToTheInitialView)
{
    ASSERT_NO_FATAL_FAILURE(startServer(640, 480));
    ASSERT_NO_FATAL_FAILURE(placeProgramWithMaps());
    ASSERT_NO_FATAL_FAILURE(startDemo({"window"}));
    const Picture first = waitUntilDrawn();
    const CalmColours calm = calmColours(first);
    const std::vector<bool> initial = planeMask(first);
    const int x = first.width / 2;
    const int y = first.height / 2;
    const Box underPointer{x - pokeBoxHalf, y - pokeBoxHalf, 2 * pokeBoxHalf, 2 * pokeBoxHalf};

    ASSERT_NO_FATAL_FAILURE(pointAt(x, y));
    ASSERT_TRUE(input().press(leftButton));
    ASSERT_NO_FATAL_FAILURE(pointAt(x + 2, y));
    EXPECT_TRUE(eventually([&] { return disturbance(grab(), underPointer, calm) > disturbedWater; }, changeTimeout))
        << "no crater under the pointer";
    ASSERT_TRUE(input().release(leftButton));

    ASSERT_NO_FATAL_FAILURE(pointAt(x, y));
    ASSERT_TRUE(input().press(rightButton));
    ASSERT_NO_FATAL_FAILURE(pointAt(x + 20, y));
    EXPECT_TRUE(eventually([&] { return outlineDifference(planeMask(grab()), initial) > turnedOutline; },
                           changeTimeout))
        << "the plane never turned";
    ASSERT_TRUE(input().release(rightButton));
    ASSERT_NO_FATAL_FAILURE(pointAt(x + 10, y));

    ASSERT_TRUE(input().key("S"));
    EXPECT_TRUE(eventually([&] { return outlineDifference(planeMask(grab()), initial) < sameOutline; },
                           changeTimeout))
        << "the initial outline did not come back";
    EXPECT_TRUE(demo().running());
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

// A rate so low that the water stands still: the readout shows in its corner on "F" and goes on
// the next, leaving the picture as it was.
TEST_F(WindowsDemoTest, RateFromTheEnvironmentAndTheReadoutOnF)
{
    ASSERT_NO_FATAL_FAILURE(startServer(640, 480));
    ASSERT_NO_FATAL_FAILURE(placeProgramWithMaps());
    ASSERT_NO_FATAL_FAILURE(startDemo({"window"}, {"VELLMAR_RATE=0.001"}));
    ASSERT_TRUE(demo().waitForLine(windowsLine("fixed simulation rate: 0.001 steps per second"), wineStartTimeout))
        << demo().output();
    const Picture still = waitUntilDrawn();
    ASSERT_NO_FATAL_FAILURE(pointAt(still.width / 2, still.height / 2));

    ASSERT_TRUE(input().key("f"));
    Picture shown;
    ASSERT_TRUE(eventually([&] { return !samePixels(shown = grab(), still); }, changeTimeout))
        << "the readout never showed";
    const ChangedPixels changed = changedPixels(shown, still, readoutCorner);
    EXPECT_GT(changed.all, readoutLeast) << "too little text";
    EXPECT_EQ(changed.outsideBox, 0) << "the readout reached beyond its corner";

    ASSERT_TRUE(input().key("F"));
    EXPECT_TRUE(eventually([&] { return samePixels(grab(), still); }, changeTimeout))
        << "hidden again, the picture is not the one from before";
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

TEST_F(WindowsDemoTest, WithoutArgumentTheWindowCoversTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(startServer(800, 600));
    ASSERT_NO_FATAL_FAILURE(placeProgramWithMaps());
    ASSERT_NO_FATAL_FAILURE(startDemo({}));
    waitUntilDrawn();
    EXPECT_TRUE(eventually(
        [&] {
            const auto box = windowBox(session.server(), session.window());
            return box && box->x == 0 && box->y == 0 && box->width == 800 && box->height == 600;
        },
        changeTimeout));
    EXPECT_TRUE(eventually([&] { return weaveWhiteShare(grabRoot(session.server())) == 0.0; }, changeTimeout))
        << "the root still shows";
    ASSERT_NO_FATAL_FAILURE(quitWithEscape());
}

// Started from a folder without its maps, it names each file with the folder, as Windows writes it.
TEST_F(WindowsDemoTest, MissingMapsAreNamedWithTheirFolder)
{
    expectMissingMapsNamedWithTheirFolder();
}

// A working folder named in letters outside ASCII, within the test's folder.
class DemoInLettersTest : public WindowsDemoTest, public testing::WithParamInterface<Letters> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WindowsDemoTest::SetUp());
        testFolder = directory;
        directory /= GetParam().folder;
        fs::create_directories(directory);
    }

    void TearDown() override
    {
        WindowsDemoTest::TearDown();
        fs::remove_all(testFolder);
    }

    fs::path testFolder;
};

// The folder in the lines is in its own letters (UTF-8 where the output is no console), where
// the working folder's ANSI name would hold '?' for those outside the code page.
TEST_P(DemoInLettersTest, MissingMapsAreNamedWithTheirFolder)
{
    expectMissingMapsNamedWithTheirFolder();
}

INSTANTIATE_TEST_SUITE_P(Letters, DemoInLettersTest, testing::ValuesIn(letterCases),
                         [](const testing::TestParamInfo<Letters>& info) { return info.param.name; });

// The whole content of a gzip stream.
std::vector<unsigned char> inflated(const fs::path& path)
{
    std::vector<unsigned char> content;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
        return content;
    unsigned char buffer[65536];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0)
        content.insert(content.end(), buffer, buffer + got);
    gzclose(file);
    return content;
}

// The gzip headers name the system that wrote them, so the streams' contents are compared.
TEST(WindowsMapsTool, GeneratesTheNativeToolsMaps)
{
    std::string pattern = (fs::temp_directory_path() / "vellmar-wine-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path directory = pattern;
    const auto run = runUnderWine(mapsProgram(), {"generate", windowsPath(directory)}, wineStartTimeout);
    endWine();
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* name : {"map1.dat", "map2.dat"}) {
        SCOPED_TRACE(name);
        const auto made = inflated(directory / name);
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == inflated(nativeBuild / "run" / name)) << "not the native tool's map";
    }
    fs::remove_all(directory);
}

} // namespace
