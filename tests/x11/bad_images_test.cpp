// The demo over broken images, in its own Xvfb: a good pair of maps with one file from the table
// of broken ones. It prints the loader's lines, if any, draws the water over the whole window,
// goes on drawing and taking input, and ends with status 0 on ESC: a map that is a named pipe or
// a device too, which is never opened. A floor far longer than needed, or one that inflates
// without end, is read only as far as the pixels go (the heap the loader holds for it is
// image_reading_cost_test's: the process's resident memory moves with the machine's load).
#include "harness/badImageFiles.h"
#include "harness/demoSession.h"
#include "harness/pictureMeasures.h"
#include "harness/processChecks.h"
#include "harness/timeouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace vellmar::x11;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string program = VELLMAR_PROGRAM;

// Generous: the first frame comes after a pause of five seconds, on a shared machine.
constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
constexpr int leftButton = 1;
constexpr double mostlyPlane = 0.01; // black share of a window the plane fills
// What reading a floor far longer than needed may cost beyond a good floor of the same pixels:
// room for zlib's read-ahead and the X connection, far below the tail of the file.
constexpr std::uint64_t readMargin = std::uint64_t(4) << 20;

class BadImages : public testing::Test {
protected:
    // The demo's working directory: the test's maps, one of them replaced.
    fs::path mapsWith(const char* name, const MapImage& image, bool (*make)(const fs::path&, const MapImage&))
    {
        return scratch.mapsWith(name, image, make);
    }

    // Starts the demo in a window in maps and waits for its first frame.
    void startDemo(DemoSession& session, const fs::path& maps, bool unprivileged)
    {
        UnprivilegedCommand command{{program, "window"}, {}, program};
        if (unprivileged) {
            const auto dropped = withoutRoot(command.arguments, directory);
            ASSERT_TRUE(dropped) << "cannot prepare a run as nobody in " << directory;
            command = *dropped;
        }
        ASSERT_TRUE(session.startDemo(command.arguments, command.program, command.environment, maps.string(), startTimeout))
            << session.failure();
        const auto first = session.waitUntilDrawn(startTimeout);
        ASSERT_TRUE(first) << session.failure();
        firstPicture = *first;
    }

    void quit(DemoSession& session)
    {
        const auto termination = session.quitWithEscape(exitTimeout);
        ASSERT_TRUE(termination) << session.failure();
        EXPECT_TRUE(termination->exited && termination->status == 0) << describe(*termination);
    }

    BadFloorScratch scratch;
    const fs::path& directory = scratch.path();
    Picture firstPicture;
};

class BadImageTest : public BadImages, public testing::WithParamInterface<BadImageCase> {};

TEST_P(BadImageTest, ReportsTheFileAndKeepsDrawingTheWater)
{
    const BadImageCase& badCase = GetParam();
    const BadFloor& floor = badCase.bad;
    if (floor.unreadable && !canDropRoot())
        GTEST_SKIP() << "running as root, where permission bits do not stop reading, and setpriv is "
                        "missing to run the demo as nobody: an unreadable map file cannot be made";
    DemoSession session;
    ASSERT_TRUE(session.startServer(screenWidth, screenHeight)) << session.failure();
    const fs::path maps = mapsWith("maps", badCase.image, floor.make);
    ASSERT_NO_FATAL_FAILURE(startDemo(session, maps, floor.unreadable));

    // The sky is never black, so wherever the plane is, the picture is not: it covers the window.
    EXPECT_LT(blackShare(firstPicture), mostlyPlane) << "the water should cover the window";
    const auto later = session.nextFrame(firstPicture, changeTimeout);
    ASSERT_TRUE(later) << session.failure();
    const int x = later->width / 2;
    const int y = later->height / 2;
    ASSERT_TRUE(session.drag(leftButton, x, y, x + 20, y + 10)) << session.failure();
    ASSERT_TRUE(session.input().key("S"));
    ASSERT_TRUE(session.nextFrame(session.grab(), changeTimeout)) << session.failure();
    EXPECT_TRUE(session.demo().running());

    ASSERT_NO_FATAL_FAILURE(quit(session));
    std::string explanation;
    EXPECT_TRUE(loaderLinesMatch(session.demo().outputLines(), badCase, explanation)) << explanation;
}

INSTANTIATE_TEST_SUITE_P(Images, BadImageTest, testing::ValuesIn(badImageCases()),
                         [](const testing::TestParamInfo<BadImageCase>& info) { return caseName(info.param); });

// Each floor far longer than needed against a good one with the same pixels, each measured once
// the first frame is drawn and loading is long over: the first has read what the second has plus
// zlib's small read-ahead, not the tail behind the pixels.
TEST_F(BadImages, OversizedFloorIsReadOnlyAsFarAsThePixels)
{
    const auto measure = [&](const char* name, bool (*makeFloor)(const fs::path&, const MapImage&)) {
        DemoSession session;
        EXPECT_TRUE(session.startServer(screenWidth, screenHeight)) << session.failure();
        const fs::path maps = mapsWith(name, floorImage, makeFloor);
        startDemo(session, maps, false);
        const auto read = bytesRead(session.demo().id());
        EXPECT_TRUE(read) << "no /proc/<pid>/io";
        quit(session);
        return read.value_or(0);
    };
    const std::uint64_t good = measure("good", writeComparisonFloor);
    ASSERT_FALSE(HasFailure());
    for (const BadFloor& floor : badFloors()) {
        if (!floor.oversized)
            continue;
        SCOPED_TRACE(floor.name);
        const std::uint64_t large = measure(floor.name, floor.make);
        ASSERT_GT(fs::file_size(directory / floor.name / "map1.dat"), fs::file_size(directory / "good" / "map1.dat") + 2 * readMargin);
        EXPECT_LT(large, good + readMargin) << "read " << large << " bytes, against " << good << " for the good floor";
    }
}

} // namespace
