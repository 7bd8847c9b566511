// vellmar-render over broken images: the real binary, offscreen with DISPLAY unset, on a good
// pair of maps with one file from the table of broken ones. A map that is not a gzip stream of
// exactly its image is refused with the reason and a failure status before anything is drawn; a
// floor far longer than needed, or one that inflates without end, is read only up to the first
// byte past the pixels, whether refused or drawn as the demo would (the heap the loader holds
// for it is image_reading_cost_test's: the process's resident memory moves with the machine's load).
#include "harness/badImageFiles.h"
#include "harness/demoProcess.h"
#include "harness/pictureMeasures.h"
#include "harness/processChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace vellmar::x11;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto runTimeout = std::chrono::milliseconds(120s);
constexpr int pictureWidth = 128; // square, as the demo's window: the plane fills it
constexpr int pictureHeight = 128;
constexpr double mostlyPlane = 0.01; // black share of a picture the plane fills
// What reading a floor far longer than needed may cost beyond a good floor of the same pixels:
// room for zlib's read-ahead and for noise, far below the tail of the file.
constexpr std::uint64_t readMargin = std::uint64_t(4) << 20;
constexpr int writableByAll = 0777; // so that an unprivileged run can write its frames

struct ToolRun {
    std::optional<Termination> termination;
    std::string output;
    std::string errors;
    std::optional<std::uint64_t> bytesRead; // before the process was reaped
};

// The output cut at line feeds.
std::vector<std::string> lines(const std::string& output)
{
    std::vector<std::string> result;
    std::size_t begin = 0;
    for (std::size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', begin)) {
        result.push_back(output.substr(begin, end - begin));
        begin = end + 1;
    }
    return result;
}

class BadImagesRender : public testing::TestWithParam<BadImageCase> {
protected:
    fs::path mapsWith(const char* name, const MapImage& image, bool (*make)(const fs::path&, const MapImage&))
    {
        return scratch.mapsWith(name, image, make);
    }

    ToolRun render(const std::vector<std::string>& arguments, const fs::path& maps, const fs::path& output,
               bool unprivileged)
    {
        UnprivilegedCommand command{{VELLMAR_RENDER_TOOL, "--frames", "3", "--size",
                                     std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight),
                                     "--maps", maps.string(), "--output", output.string(), "--last"},
                                    {"DISPLAY"}, VELLMAR_RENDER_TOOL};
        command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
        if (unprivileged) {
            const auto dropped = withoutRoot(command.arguments, directory);
            EXPECT_TRUE(dropped) << "cannot prepare a run as nobody in " << directory;
            if (dropped) {
                command.arguments = dropped->arguments;
                command.environment.insert(command.environment.end(), dropped->environment.begin(),
                                           dropped->environment.end());
            } else {
                command.arguments.clear();
            }
        }
        fs::create_directory(output);
        chmod(output.c_str(), writableByAll);

        DemoProcess tool;
        ToolRun run;
        const std::vector<std::string>& line = command.arguments;
        if (line.empty() ||
            !tool.start({line.front(), {line.begin() + 1, line.end()}, command.environment, directory.string()})) {
            ADD_FAILURE() << "cannot start " << VELLMAR_RENDER_TOOL << ": " << tool.failure();
            return run;
        }
        if (waitUntilEnded(tool.id(), runTimeout))
            run.bytesRead = bytesRead(tool.id());
        run.termination = tool.waitForExit(runTimeout);
        run.output = tool.output();
        run.errors = tool.errorOutput();
        EXPECT_TRUE(run.termination) << "still running; output:\n" << run.output << run.errors;
        return run;
    }

    // All three frames were rendered, and the last is the picture's size with the water over it.
    static void expectWaterDrawn(const ToolRun& run, const fs::path& output)
    {
        EXPECT_NE(run.output.find("3 frames of"), std::string::npos) << run.output;
        const Picture picture = readPng(output / "frame-00003.png");
        ASSERT_EQ(picture.width, pictureWidth);
        ASSERT_EQ(picture.height, pictureHeight);
        EXPECT_LT(blackShare(picture), mostlyPlane) << "the water should be drawn over the whole picture";
    }

    BadFloorScratch scratch;
    const fs::path& directory = scratch.path();
};

// A map that is not read whole is refused before the first frame: one line on standard error names
// the folder, the file and why, the status is 1 and nothing is drawn. What reads whole is drawn.
TEST_P(BadImagesRender, RefusesWhatItCannotReadWholeAndDrawsTheRest)
{
    const BadImageCase& badCase = GetParam();
    const BadFloor& floor = badCase.bad;
    if (floor.unreadable && !canDropRoot())
        GTEST_SKIP() << "running as root, where permission bits do not stop reading, and setpriv is "
                        "missing to run vellmar-render as nobody: an unreadable map file cannot be made";
    const fs::path maps = mapsWith("maps", badCase.image, floor.make);
    const fs::path output = directory / "frames";
    const ToolRun run = render({}, maps, output, floor.unreadable);
    ASSERT_TRUE(run.termination);
    // The demo's loader lines belong to the demo: the tool reads the maps without them.
    const BadImageCase silent{badCase.image, {floor.name, floor.make, {}, "", true, false, false}};
    std::string explanation;
    EXPECT_TRUE(loaderLinesMatch(lines(run.output), silent, explanation)) << explanation << run.output;

    if (!floor.refusal.empty()) {
        EXPECT_TRUE(run.termination->exited && run.termination->status == 1) << describe(*run.termination);
        const std::string prefix = "vellmar-render: --maps " + maps.string() + ": ";
        ASSERT_TRUE(run.errors.starts_with(prefix)) << run.errors;
        EXPECT_TRUE(std::regex_match(run.errors.substr(prefix.size()),
                                     std::regex(expandPattern(floor.refusal, badCase) + "\n")))
            << run.errors;
        EXPECT_EQ(run.output.find("frames of"), std::string::npos) << run.output;
        EXPECT_TRUE(fs::is_empty(output));
        return;
    }
    EXPECT_TRUE(run.termination->exited && run.termination->status == 0)
        << describe(*run.termination) << "\n" << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    expectWaterDrawn(run, output);
}

// Asked to read the maps as the demo does, the tool prints the demo's loader lines for a map that
// is a file, draws what arrived of it and ends normally; what is no file it still refuses.
TEST_P(BadImagesRender, AsTheDemoReportsTheFileAndStillDrawsTheWater)
{
    const BadImageCase& badCase = GetParam();
    const BadFloor& floor = badCase.bad;
    if (floor.unreadable && !canDropRoot())
        GTEST_SKIP() << "running as root, where permission bits do not stop reading, and setpriv is "
                        "missing to run vellmar-render as nobody: an unreadable map file cannot be made";
    const fs::path maps = mapsWith("maps", badCase.image, floor.make);
    const fs::path output = directory / "frames";
    const ToolRun run = render({"--draw-broken-maps"}, maps, output, floor.unreadable);
    ASSERT_TRUE(run.termination);

    if (!floor.regularFile) {
        // Not a file: the tool names the problem before it opens a context, and draws nothing.
        EXPECT_TRUE(run.termination->exited && run.termination->status == 1) << describe(*run.termination);
        EXPECT_NE(run.errors.find("map1.dat and map2.dat are not both there"), std::string::npos) << run.errors;
        EXPECT_TRUE(fs::is_empty(output));
        return;
    }
    EXPECT_TRUE(run.termination->exited && run.termination->status == 0)
        << describe(*run.termination) << "\n" << run.output << run.errors;
    std::string explanation;
    EXPECT_TRUE(loaderLinesMatch(lines(run.output), badCase, explanation)) << explanation << run.output;
    expectWaterDrawn(run, output);
}

// Each floor far longer than needed against a good one with the same pixels: refused, or drawn
// as the demo draws it, the tool reads what it reads of the good one plus zlib's small read-ahead,
// not the tail behind the pixels.
TEST_F(BadImagesRender, OversizedFloorIsReadOnlyAsFarAsThePixels)
{
    const fs::path goodMaps = mapsWith("good", floorImage, writeComparisonFloor);
    const ToolRun good = render({}, goodMaps, directory / "good-frames", false);
    ASSERT_TRUE(good.termination && good.bytesRead) << "no /proc/<pid>/io";
    EXPECT_EQ(good.termination->status, 0) << good.output << good.errors;
    const Picture goodPicture = readPng(directory / "good-frames" / "frame-00003.png");
    ASSERT_FALSE(goodPicture.empty());

    for (const BadFloor& floor : badFloors()) {
        if (!floor.oversized)
            continue;
        SCOPED_TRACE(floor.name);
        const fs::path largeMaps = mapsWith(floor.name, floorImage, floor.make);
        ASSERT_GT(fs::file_size(largeMaps / "map1.dat"), fs::file_size(goodMaps / "map1.dat") + 2 * readMargin);
        struct Mode {
            std::vector<std::string> arguments;
            int status;
        };
        for (const Mode& mode : {Mode{{}, 1}, Mode{{"--draw-broken-maps"}, 0}}) {
            SCOPED_TRACE(mode.status == 0 ? "drawn as the demo" : "refused");
            const fs::path frames = directory / (std::string(floor.name) + "-frames-" + std::to_string(mode.status));
            const ToolRun large = render(mode.arguments, largeMaps, frames, false);
            ASSERT_TRUE(large.termination && large.bytesRead) << "no /proc/<pid>/io";
            EXPECT_EQ(large.termination->status, mode.status) << large.output << large.errors;
            EXPECT_LT(*large.bytesRead, *good.bytesRead + readMargin)
                << "read " << *large.bytesRead << " bytes, against " << *good.bytesRead << " for the good floor";
            if (mode.status != 0)
                continue;
            // The same pixels loaded, the same picture drawn.
            const Picture largePicture = readPng(frames / "frame-00003.png");
            EXPECT_TRUE(std::equal(largePicture.pixels.begin(), largePicture.pixels.end(), goodPicture.pixels.begin(),
                                   goodPicture.pixels.end(), [](const Colour& a, const Colour& b) {
                                       return a.red == b.red && a.green == b.green && a.blue == b.blue;
                                   }));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, BadImagesRender, testing::ValuesIn(badImageCases()),
                         [](const testing::TestParamInfo<BadImageCase>& info) { return caseName(info.param); });

} // namespace
