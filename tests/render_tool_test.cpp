// vellmar-render as a whole: the real binary run as a process with DISPLAY unset, on small map
// files written here.
#include "frame/frame.h"
#include "frame/frameState.h"
#include "frame/view.h"
#include "offscreen/offscreenContext.h"
#include "render/multitexture.h"
#include "water/waterSurface.h"

#include "support/childProcess.h"
#include "support/renderedFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <EGL/egl.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Small pictures keep every run well under a second; the maps themselves have fixed sizes.
constexpr const char* smallSize = "160x120";
// These two must stay equal to the numbers in smallSize: the string goes to the tool, while the
// numbers check its pictures and size the in-process rendering.
constexpr int smallWidth = 160;
constexpr int smallHeight = 120;

// Writes one map: a gzip stream of a 42 + bytes-per-pixel header the loader skips, then
// blue-green-red(-alpha) pixels, row after row.
void writeMap(const fs::path& path, int side, int bytesPerPixel, std::uint8_t (*pixel)(int x, int y, int channel))
{
    // The 1 in the mode asks zlib for its fastest compression; the loader gets the same bytes at
    // any level.
    gzFile file = gzopen(path.c_str(), "wb1");
    ASSERT_NE(file, nullptr) << path;
    // For three bytes a pixel that is 45 bytes, for four 46. The tests on short maps count on
    // these lengths when they work out how many pixel bytes are left.
    const std::vector<std::uint8_t> header(std::size_t(42 + bytesPerPixel), 0);
    gzwrite(file, header.data(), unsigned(header.size()));
    std::vector<std::uint8_t> row(std::size_t(side) * bytesPerPixel);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            for (int k = 0; k < bytesPerPixel; ++k)
                row[std::size_t(x) * bytesPerPixel + k] = pixel(x, y, k);
        // gzwrite returns the number of uncompressed bytes it took, and 0 on an error, so a short
        // write shows here. A failed assertion leaves this function but not its caller, which goes
        // on.
        ASSERT_EQ(gzwrite(file, row.data(), unsigned(row.size())), int(row.size()));
    }
    // Closing writes out what zlib still holds in its buffers, so only its result tells whether
    // the stream was finished.
    ASSERT_EQ(gzclose(file), Z_OK);
}

// Floor: a checkerboard under two gradients, so every ripple bends visible edges.
std::uint8_t floorPixel(int x, int y, int channel)
{
    // Squares of 64 pixels: (64, 0) gives 1 + 0, odd and so light; (64, 64) gives 1 + 1, even and
    // so dark. On the 1024 pixel floor that makes 16 squares a side, and the division by 4 below
    // spreads 0 to 1023 over the full 0 to 255 of a byte.
    const bool light = ((x / 64) + (y / 64)) % 2 != 0;
    switch (channel) {
    case 0: return std::uint8_t(y / 4);                 // blue
    case 1: return light ? 200 : 60;                    // green
    default: return std::uint8_t(x / 4);                // red
    }
}

// Sky: gradients with an alpha that varies too, so the blend itself is exercised.
std::uint8_t skyPixel(int x, int y, int channel)
{
    // This relies on a side of 256: y and 255 - x then fill the byte range exactly, and alpha runs
    // from 40 to 167, so the sky is nowhere fully clear or fully opaque. A larger side would wrap
    // the values round.
    switch (channel) {
    case 0: return 230;                                 // blue
    case 1: return std::uint8_t(y);                     // green
    case 2: return std::uint8_t(255 - x);               // red
    default: return std::uint8_t(40 + x / 2);           // alpha
    }
}

using ToolRun = vellmar::support::ProgramRun;

using vellmar::support::fileBytes;
using vellmar::support::fileNames;
using vellmar::support::Picture;
using vellmar::support::readPng;

// Looks only at the bytes both pictures have and gives 0 if either is empty. Callers therefore
// have to check that the sizes agree before a small result means anything.
int largestChannelDifference(const Picture& a, const Picture& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
        largest = std::max(largest, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return largest;
}

// Counts pixels, not bytes: a pixel that differs in one channel and one that differs in all three
// both add 1. As above, bytes beyond the shorter picture are not compared, so a result of 0 needs
// pictures of the same size to mean equality.
std::size_t differingPixels(const Picture& a, const Picture& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
        if (!std::equal(&a.rgb[i], &a.rgb[i] + 3, &b.rgb[i]))
            ++count;
    return count;
}

double meanLevel(const Picture& picture)
{
    double sum = 0.0;
    for (std::uint8_t value : picture.rgb)
        sum += value;
    return picture.rgb.empty() ? 0.0 : sum / double(picture.rgb.size());
}

// Shares one scratch directory and one pair of maps among the tests of this fixture, made once
// before the first and removed after the last. Since files from earlier tests stay there, a test
// has to choose output names that no other uses, and must leave the two files in maps unchanged.
class RenderTool : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vellmar-render-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directory(root / "maps");
        // The sizes are those the tool expects: 1024 x 1024 x 3 = 3145728 pixel bytes for map1.dat
        // and 256 x 256 x 4 = 262144 for map2.dat. The messages checked further down quote both
        // numbers.
        writeMap(root / "maps" / "map1.dat", 1024, 3, floorPixel);
        writeMap(root / "maps" / "map2.dat", 256, 4, skyPixel);
    }

    static void TearDownTestSuite() { fs::remove_all(root); }

    // Runs the binary in directory (the maps by default) with DISPLAY unset.
    static ToolRun run(const std::vector<std::string>& arguments, const fs::path& directory = root / "maps")
    {
        // The log lies in root, not in maps, so it does not show up when a test lists the maps
        // directory to see that a run left nothing there.
        return vellmar::support::runProgram(VELLMAR_RENDER_TOOL, arguments, directory, root / "log.txt");
    }

    // Renders with the given arguments into a fresh directory and returns the last frame.
    static Picture lastFrame(const std::string& name, std::vector<std::string> arguments)
    {
        const fs::path output = root / name;
        // Appended last, so the small size wins over a --size from the caller: of a repeated
        // option the last counts. The caller must not pass --every, which --last excludes.
        arguments.insert(arguments.end(), {"--size", smallSize, "--output", output.string(), "--last"});
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << result.output;
        const std::vector<std::string> names = fileNames(output);
        // With --last one file is right. A name used before with another number of frames would
        // leave its old picture beside the new one and fail here, so each picture needs its own
        // name or a cleared directory.
        EXPECT_EQ(names.size(), 1u) << result.output;
        // The check above does not stop the function, so an empty listing has to be caught before
        // back() is called on it. The empty picture returned instead then fails the caller's
        // comparisons.
        return names.empty() ? Picture{} : readPng(output / names.back());
    }

    // Static because the suite's set-up and run() are static too; inline lets it be defined inside
    // the class.
    static inline fs::path root;
};

TEST_F(RenderTool, SameArgumentsGiveIdenticalPngs)
{
    // Drag, spin and start angle are all in use, so a value that varied from run to run in any of
    // them would show. Every 10th of 30 frames gives the three files listed below.
    const std::vector<std::string> arguments{"--frames", "30",   "--size",  smallSize, "--every", "10",
                                             "--drag",   "5-15:100,40", "--spin", "1", "--angle", "20"};
    for (const char* name : {"first", "second"}) {
        std::vector<std::string> withOutput = arguments;
        withOutput.insert(withOutput.end(), {"--output", (root / name).string()});
        const ToolRun result = run(withOutput);
        ASSERT_EQ(result.status, 0) << result.output;
        // The closing report holds this phrase. Other tests look for its absence to show that a
        // run stopped before it rendered.
        EXPECT_NE(result.output.find("frames per second"), std::string::npos) << result.output;
    }
    const std::vector<std::string> expected{"frame-00010.png", "frame-00020.png", "frame-00030.png"};
    ASSERT_EQ(fileNames(root / "first"), expected);
    ASSERT_EQ(fileNames(root / "second"), expected);
    for (const std::string& name : expected) {
        // Compares the files as bytes, not as decoded pixels, so a time stamp or anything else
        // that changed between runs would fail as well. The check for emptiness keeps two missing
        // or empty files from passing as equal.
        const std::string first = fileBytes(root / "first" / name);
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, fileBytes(root / "second" / name)) << name;
    }
    const Picture picture = readPng(root / "first" / expected.back());
    EXPECT_EQ(picture.width, smallWidth);
    EXPECT_EQ(picture.height, smallHeight);
    // Two runs that both drew nothing would agree as well, so the brightness is checked apart from
    // the comparison.
    EXPECT_GT(meanLevel(picture), 20.0) << "the water should be drawn, not a black picture";
}

TEST_F(RenderTool, SavesTheChosenFrames)
{
    // The frames a run saves and the number it reports are checked together, so the closing line
    // cannot count files that were not written.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> files;
        const char* count; // as the closing line counts them
    };
    const Case cases[] = {
        {"every frame", {"--frames", "3"}, {"frame-00001.png", "frame-00002.png", "frame-00003.png"}, "3 PNG files"},
        {"every 2nd", {"--frames", "5", "--every", "2"}, {"frame-00002.png", "frame-00004.png"}, "2 PNG files"},
        {"every 9th of 5", {"--frames", "5", "--every", "9"}, {}, "0 PNG files"},
        {"only the last", {"--frames", "4", "--last"}, {"frame-00004.png"}, "1 PNG file"},
    };
    for (const Case& c : cases) {
        // Neither "saved" nor the folder below it exists beforehand; the tool has to create both
        // levels. The blanks in the case names also test paths that contain them.
        const fs::path output = root / "saved" / c.what;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--size", smallSize, "--output", output.string()});
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
        EXPECT_EQ(fileNames(output), c.files) << c.what;
        // The line break in front ties the count to the start of a line, so "13 PNG files" could
        // not pass for "3 PNG files"; the " in " behind it tells "1 PNG file" from "1 PNG files".
        EXPECT_NE(result.output.find(std::string("\n") + c.count + " in " + output.string() + "\n"), std::string::npos)
            << result.output;
    }
    // Without --output nothing is written, not even into the working directory.
    const auto before = fileNames(root / "maps");
    // Run with the default directory, the one listed before and after, as a picture written to the
    // working directory would land there.
    EXPECT_EQ(run({"--frames", "2", "--size", smallSize}).status, 0);
    EXPECT_EQ(fileNames(root / "maps"), before);
}

// The two drawing paths may round differently in the last bit: one pass decals the sky texel
// over the floor texel on a texture unit, two passes blend it in the framebuffer.
TEST_F(RenderTool, OnePassAndTwoPassesAgreeWithinOneLevel)
{
    constexpr int tolerance = 1; // of 255, per channel
    // The mesh levels are run one by one because the difference between the two paths could depend
    // on the mesh. The drag ends at frame 12 of 25, so the pictures compared still have its waves
    // in them.
    for (const char* level : {"0", "1", "2"}) {
        const std::vector<std::string> arguments{"--frames", "25", "--level", level, "--drag", "3-12:60,70"};
        auto onePass = arguments;
        onePass.insert(onePass.end(), {"--passes", "1"});
        auto twoPasses = arguments;
        twoPasses.insert(twoPasses.end(), {"--passes", "2"});
        const Picture one = lastFrame(std::string("one-") + level, onePass);
        const Picture two = lastFrame(std::string("two-") + level, twoPasses);
        // The difference is taken over the shared bytes only, so pictures of unequal size have to
        // be ruled out first. Two empty ones would get past this and the tolerance, and are caught
        // by the brightness check.
        ASSERT_EQ(one.rgb.size(), two.rgb.size()) << "level " << level;
        EXPECT_LE(largestChannelDifference(one, two), tolerance) << "level " << level;
        EXPECT_GT(meanLevel(one), 20.0) << "level " << level;
    }
}

TEST_F(RenderTool, ScriptedInputChangesThePicture)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
    };
    // The two drags must stay the first two entries, as the last check compares changed[0] with
    // changed[1]. Their frames are the same and only the position differs, so any difference
    // between those pictures comes from the place of the poke.
    const Case cases[] = {
        {"drag", {"--drag", "2-10:100,40"}},
        {"drag elsewhere", {"--drag", "2-10:20,100"}},
        {"start angle", {"--angle", "30"}},
        {"spin", {"--spin", "1"}},
    };
    // The picture without any input, with the same number of frames as the others, so the water
    // and the view differ from it by the case's option alone.
    const Picture still = lastFrame("still", {"--frames", "20"});
    std::vector<Picture> changed;
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--frames", "20"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The case name is part of the folder name, which gives each picture a directory of its
        // own as lastFrame needs.
        changed.push_back(lastFrame(std::string("changed-") + c.what, arguments));
        // More than a stray pixel: a poke moves a visible patch of the checkerboard.
        EXPECT_GT(differingPixels(still, changed.back()), std::size_t(100)) << c.what;
    }
    // 100 pixels out of 160 x 120 = 19200 is about half a percent: low enough for a small patch of
    // waves, too many for rounding at a few edges.
    EXPECT_GT(differingPixels(changed[0], changed[1]), std::size_t(100)) << "the drag position should matter";
}

// A finger pokes as a left drag does, so one finger is the drag's picture to the byte; a second
// finger pokes a second place, and a finger on a drag adds its poke to the drag's.
TEST_F(RenderTool, FingersPokeAsDragsDo)
{
    // Shared by the four runs, because the pictures can be equal only if they stop at the same
    // frame.
    const std::vector<std::string> frames{"--frames", "20"};
    const auto with = [&frames](std::initializer_list<std::string> more) {
        std::vector<std::string> arguments = frames;
        arguments.insert(arguments.end(), more);
        return arguments;
    };
    const Picture dragged = lastFrame("finger-drag", with({"--drag", "2-10:100,40"}));
    const Picture oneFinger = lastFrame("finger-one", with({"--finger", "2-10:100,40"}));
    // Compares the whole vectors, so a difference in size fails too, which the pixel count would
    // not notice.
    EXPECT_EQ(oneFinger.rgb, dragged.rgb);
    const Picture twoFingers = lastFrame("finger-two", with({"--finger", "2-10:100,40", "--finger", "5-12:20,100"}));
    const Picture dragAndFinger = lastFrame("finger-and-drag", with({"--drag", "2-10:100,40", "--finger", "5-12:20,100"}));
    EXPECT_GT(differingPixels(oneFinger, twoFingers), std::size_t(100)) << "the second finger should poke";
    // The same two pokes, with the first given once as a finger and once as a drag. Frames 5 to 10
    // have both at work, so the order in which the two kinds are applied must not change the
    // result either.
    EXPECT_EQ(twoFingers.rgb, dragAndFinger.rgb);
}

// --benchmark times the frame in its stages; the pictures must stay those of the plain frame
// cycle, and the shares must cover the whole frame.
TEST_F(RenderTool, BenchmarkSharesCoverTheFrameAndThePicturesStayTheSame)
{
    // Eight frames with every 4th saved compare one picture from frame 4, while the drag of frames
    // 2 to 5 is still on, and one from frame 8, after it.
    const std::vector<std::string> arguments{"--frames", "8", "--size", smallSize, "--every", "4",
                                             "--drag", "2-5:80,60", "--spin", "1"};
    auto plain = arguments;
    plain.insert(plain.end(), {"--output", (root / "plain").string()});
    auto timed = arguments;
    timed.insert(timed.end(), {"--output", (root / "timed").string(), "--benchmark"});
    // The allocator's thresholds change the speed, never the pictures.
    auto adaptive = arguments;
    adaptive.insert(adaptive.end(), {"--output", (root / "adaptive").string(), "--adaptive-allocator"});
    // The three runs differ only in their output directory and in the one option under test, so
    // any difference in the files comes from that option.
    const ToolRun plainRun = run(plain);
    const ToolRun timedRun = run(timed);
    const ToolRun adaptiveRun = run(adaptive);
    ASSERT_EQ(plainRun.status, 0) << plainRun.output;
    ASSERT_EQ(timedRun.status, 0) << timedRun.output;
    ASSERT_EQ(adaptiveRun.status, 0) << adaptiveRun.output;
    for (const char* name : {"frame-00004.png", "frame-00008.png"}) {
        const std::string expected = fileBytes(root / "plain" / name);
        // Without this, files missing from all three directories could compare as equal.
        EXPECT_FALSE(expected.empty()) << name;
        EXPECT_EQ(fileBytes(root / "timed" / name), expected) << name;
        EXPECT_EQ(fileBytes(root / "adaptive" / name), expected) << name;
    }

    EXPECT_NE(timedRun.output.find("frames per second"), std::string::npos) << timedRun.output;
    // Eight frames were drawn but the first is left out of the shares, which is why --benchmark is
    // refused for a single frame.
    EXPECT_NE(timedRun.output.find("over 7 frames"), std::string::npos) << timedRun.output;
    EXPECT_EQ(plainRun.output.find("glFinish"), std::string::npos) << "the shares belong to --benchmark only";
    double total = 0.0;
    // The names are searched as the report prints them, at the start of a line after two blanks,
    // so a stage name elsewhere in the output is not taken for its line.
    for (const char* stage : {"simulation", "mesh update", "drawing", "glFinish"}) {
        const std::size_t at = timedRun.output.find(std::string("\n  ") + stage + " ");
        ASSERT_NE(at, std::string::npos) << stage << " in " << timedRun.output;
        double share = -1.0;
        // The offset 3 skips the line break and two blanks that were part of the search, and the
        // name's length skips the name: for "drawing" that is 3 + 7 = 10, the blank before the
        // number. The format's leading blank passes over any padding, and the percent sign assigns
        // nothing, so a match returns 1.
        ASSERT_EQ(std::sscanf(timedRun.output.c_str() + at + 3 + std::strlen(stage), " %lf %%", &share), 1) << stage;
        EXPECT_GE(share, 0.0) << stage;
        total += share;
    }
    // The small tolerance allows for the rounding of the four printed numbers. A stage left out of
    // the report or counted twice would miss 100 by more.
    EXPECT_NEAR(total, 100.0, 0.01) << timedRun.output;
}

// A fixed rate is a pace in time, not in frames: after one second, at 30 frames a second
// (two steps a frame) and at 60 (one), the water is the same, and so is one step per frame
// over 60 frames. The drag covers the same steps (9 to 20) and the spin turns with each step.
TEST_F(RenderTool, RateKeepsThePaceWhateverTheFrameRate)
{
    // At two steps a frame, frame n covers steps 2n - 1 and 2n: frame 5 takes 9 and 10, frame 10
    // takes 19 and 20. So the drag on frames 5 to 10 here is the one on frames 9 to 20 at one step
    // a frame.
    const std::vector<std::string> atThirty{"--frames", "30", "--drag", "5-10:80,60", "--spin", "2"};
    const std::vector<std::string> atSixty{"--frames", "60", "--drag", "9-20:80,60", "--spin", "2"};
    // Takes the arguments by value, so the two base lists stay unchanged and can be used again for
    // the runs without a rate.
    const auto with = [](std::vector<std::string> arguments, std::initializer_list<std::string> more) {
        arguments.insert(arguments.end(), more);
        return arguments;
    };
    const Picture thirty = lastFrame("rate-fps-30", with(atThirty, {"--rate", "60", "--fps", "30"}));
    const Picture sixty = lastFrame("rate-fps-60", with(atSixty, {"--rate", "60", "--fps", "60"}));
    // These two have no rate and take one step per frame: 60 steps match the full second, 30 steps
    // reach only half of it.
    const Picture perFrame = lastFrame("rate-none-60", atSixty);
    const Picture halfway = lastFrame("rate-none-30", atThirty);
    // Checks against a fixed size, 160 x 120 x 3 = 57600 bytes, and not just one picture against
    // the other: the zero differences below would also come from empty pictures.
    ASSERT_EQ(thirty.rgb.size(), std::size_t(smallWidth) * smallHeight * 3);
    ASSERT_EQ(sixty.rgb.size(), thirty.rgb.size());
    EXPECT_EQ(differingPixels(thirty, sixty), 0u);
    EXPECT_EQ(differingPixels(thirty, perFrame), 0u);
    // The counterpart to the equalities: if the rate had no effect and the water hardly moved, the
    // checks above could pass without showing anything.
    EXPECT_GT(differingPixels(thirty, halfway), std::size_t(100)) << "30 frames of one step are half a second";
}

// The pixels left at the clear colour, black: the floor and the sky of the test's maps have none.
std::size_t backgroundPixels(const Picture& picture)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        count += picture.rgb[i] == 0 && picture.rgb[i + 1] == 0 && picture.rgb[i + 2] == 0;
    return count;
}

// --fit cover fills a wide and a tall picture with water, every frame of a spin that turns it
// twice round; the demo's view of the wide one is mostly background (its pool fills the height:
// of a tall picture it shows a slice).
TEST_F(RenderTool, CoverFillsTheWholePictureWhileTheWaterSpins)
{
    for (const char* size : {"800x80", "72x400"}) {
        SCOPED_TRACE(size);
        const fs::path output = root / "cover" / size;
        const ToolRun cover = run({"--frames", "48", "--size", size, "--fit", "cover", "--spin", "15", "--drag",
                                   "10-20:30,30", "--output", output.string(), "--every", "3"});
        ASSERT_EQ(cover.status, 0) << cover.output;
        const std::vector<std::string> names = fileNames(output);
        ASSERT_EQ(names.size(), 16u);
        for (const std::string& name : names)
            EXPECT_EQ(backgroundPixels(readPng(output / name)), 0u) << name;
    }
    const fs::path demoOutput = root / "cover-demo";
    const ToolRun demo = run({"--frames", "3", "--size", "800x80", "--output", demoOutput.string(), "--last"});
    ASSERT_EQ(demo.status, 0) << demo.output;
    EXPECT_GT(backgroundPixels(readPng(demoOutput / "frame-00003.png")), std::size_t(800 * 80 / 2));
}

// The same seed rains the same drops, another seed others; the rain follows the water's clock,
// so that at --rate 60 two steps a frame over 30 frames rain what one step a frame (60 steps a
// second) does over 60; and a picture without rain is the one it always was.
TEST_F(RenderTool, RainFallsTheSameForTheSameSeedAndSteps)
{
    const auto with = [](std::initializer_list<std::string> more) {
        std::vector<std::string> arguments{"--rain", "20"};
        arguments.insert(arguments.end(), more);
        return arguments;
    };
    const Picture rained = lastFrame("rain-7", with({"--frames", "60", "--seed", "7"}));
    const Picture again = lastFrame("rain-7-again", with({"--frames", "60", "--seed", "7"}));
    const Picture otherSeed = lastFrame("rain-8", with({"--frames", "60", "--seed", "8"}));
    const Picture clocked = lastFrame("rain-7-rate", with({"--frames", "30", "--seed", "7", "--rate", "60", "--fps", "30"}));
    const Picture dry = lastFrame("rain-none", {"--frames", "60"});
    const Picture noneAtAll = lastFrame("rain-zero", {"--frames", "60", "--rain", "0"});
    EXPECT_EQ(rained.rgb, again.rgb);
    EXPECT_EQ(rained.rgb, clocked.rgb);
    EXPECT_GT(differingPixels(rained, otherSeed), std::size_t(100));
    EXPECT_GT(differingPixels(rained, dry), std::size_t(100));
    EXPECT_EQ(noneAtAll.rgb, dry.rgb);
    const Picture defaultSeed = lastFrame("rain-default", with({"--frames", "60"}));
    const Picture seedOne = lastFrame("rain-1", with({"--frames", "60", "--seed", "1"}));
    EXPECT_EQ(defaultSeed.rgb, seedOne.rgb) << "seed 1 by default";
}

// --rate-from VELLMAR_RATE, as scripts/run renders its clip: the demo's rule and its console line.
// A rate draws as --rate does, at most four steps a frame; a value that is no rate is named and
// draws one step per frame.
TEST_F(RenderTool, RateFromTheEnvironmentAsTheDemoTakesIt)
{
    // The value goes into the environment and the tool's answer is checked twice, by its console
    // line and by its last picture. An empty value has to act as an unset one: no line about a
    // rate and one step per frame.
    struct Case {
        const char* value; // nullptr: VELLMAR_RATE unset
        const char* line;  // what the tool must print; nullptr: no line about a rate
        std::vector<std::string> same; // the options that draw the same last frame
    };
    // The runs use the default of 30 frames a second. A rate of 60 then means two steps a frame.
    // 1000 would mean about 33, is cut to four, and so draws what 4 x 30 = 120 steps per second
    // draw, though the line still names 1000. Given with --rate, a pace above four steps a frame
    // is refused instead, so the reference has to use 120.
    const Case cases[] = {
        {"60", "fixed simulation rate: 60 steps per second", {"--rate", "60"}},
        {"abc",
         "VELLMAR_RATE: expected steps per second, a number from 0.001 to 1000, got 'abc'; the water takes one "
         "step per frame",
         {}},
        // As the demo at 30 frames a second: four steps a frame, the rest dropped.
        {"1000", "fixed simulation rate: 1000 steps per second", {"--rate", "120"}},
        {"", nullptr, {}},
        {nullptr, nullptr, {}},
    };
    const std::vector<std::string> common{"--frames", "20", "--drag", "5-10:80,60", "--spin", "2"};
    const char* before = std::getenv("VELLMAR_RATE");
    // A copy, because changing the variable may make the pointer from getenv invalid. Afterwards
    // that pointer serves only to tell whether the variable was set at all.
    const std::string kept = before != nullptr ? before : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        // Set in the test's own environment, from which the tool started below inherits it. The 1
        // replaces a value left by the case before.
        if (c.value != nullptr)
            setenv("VELLMAR_RATE", c.value, 1);
        else
            unsetenv("VELLMAR_RATE");
        // The cases share this folder, so it is emptied first. Otherwise a run that saved nothing
        // would be judged by the picture of the case before it.
        const fs::path output = root / "rate-from";
        fs::remove_all(output);
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), {"--rate-from", "VELLMAR_RATE", "--size", smallSize, "--output",
                                           output.string(), "--last"});
        const ToolRun taken = run(arguments);
        ASSERT_EQ(taken.status, 0) << taken.output;
        // The line break added to the text requires the message to end there, so further words on
        // the same line would fail. Without an expected line, the variable must not be mentioned
        // at all.
        if (c.line != nullptr)
            EXPECT_NE(taken.output.find(std::string(c.line) + "\n"), std::string::npos) << taken.output;
        else
            EXPECT_EQ(taken.output.find("VELLMAR_RATE"), std::string::npos) << taken.output;
        // The reference gets the same frames, drag and spin, plus the options said to be
        // equivalent. It does not name the variable, which is still set as the case has it.
        std::vector<std::string> reference = common;
        reference.insert(reference.end(), c.same.begin(), c.same.end());
        const Picture expected = lastFrame("rate-from-reference", reference);
        EXPECT_EQ(differingPixels(readPng(output / "frame-00020.png"), expected), 0u);
        // lastFrame expects a folder with just its own picture, and the name is used again for the
        // next case.
        fs::remove_all(root / "rate-from-reference");
    }
    // Puts the variable back as it was found, unset if it was unset, because the tests that follow
    // in this process hand on the same environment.
    if (before != nullptr)
        setenv("VELLMAR_RATE", kept.c_str(), 1);
    else
        unsetenv("VELLMAR_RATE");

    // One rate at a time.
    const ToolRun both = run({"--rate", "60", "--rate-from", "VELLMAR_RATE"});
    // Status 2 is the one for a wrong command line, given before the variable's value could
    // matter.
    EXPECT_EQ(both.status, 2) << both.output;
    EXPECT_NE(both.output.find("--rate and --rate-from exclude each other"), std::string::npos) << both.output;
}

// Every option with a bad value, and the command lines that break the rules between options:
// each refused before rendering with a message naming what is wrong and the usage status.
TEST_F(RenderTool, BadArgumentsFailWithAMessage)
{
    constexpr int usageStatus = 2;
    struct Case {
        std::vector<std::string> arguments;
        const char* message; // a part of what the tool must say
    };
    const std::string output = (root / "bad").string();
    const Case cases[] = {
        {{"--frames", "0"}, "--frames: expected a whole number from 1 to 99999, got '0'"},
        {{"--frames", "100000"}, "--frames: expected a whole number"},
        {{"--frames", "12x"}, "got '12x'"},
        {{"--frames", "0x10"}, "got '0x10'"},
        {{"--frames"}, "--frames: 1 required N missing"},
        {{"--frames="}, "--frames"},
        {{"--size", "640"}, "--size: expected WIDTHxHEIGHT, each from 1 to 8192, got '640'"},
        {{"--size", "0x480"}, "--size"},
        {{"--size", "640x-1"}, "--size"},
        {{"--size", "8193x100"}, "--size"},
        {{"--level", "3"}, "--level: expected 0, 1 or 2, got '3'"},
        {{"--passes", "0"}, "--passes: expected 1 or 2, got '0'"},
        {{"--drag", "5-3:10,10"}, "frames must run forward"},
        {{"--drag", "1-5"}, "--drag: expected FIRST-LAST:X,Y (frames and window pixels), got '1-5'"},
        {{"--drag", "1-5:10,10", "20-30:1,1"}, "unexpected argument '20-30:1,1'"},
        {{"--frames", "10", "--drag", "5-11:10,10"}, "frames must run forward"},
        {{"--size", "100x100", "--drag", "1-2:100,10"}, "outside"},
        {{"--drag", "1-5:10,10", "--drag", "5-9:20,20"}, "overlaps"},
        {{"--finger", "5-3:10,10"}, "--finger 5-3:10,10: frames must run forward"},
        {{"--finger", "1-5"}, "--finger: expected FIRST-LAST:X,Y (frames and window pixels), got '1-5'"},
        {{"--size", "100x100", "--finger", "1-2:10,100"}, "--finger 1-2:10,100: the position lies outside"},
        {{"--finger", "1-5:1,1", "--finger", "1-5:2,2", "--finger", "1-5:3,3", "--finger", "1-5:4,4", "--finger", "1-5:5,5",
          "--finger", "1-5:6,6", "--finger", "1-5:7,7", "--finger", "1-5:8,8", "--finger", "1-5:9,9", "--finger", "1-5:10,10",
          "--finger", "3-4:11,11"},
         "--finger 3-4:11,11: more than 10 fingers on the water in frame 3"},
        {{"--spin", "nan"}, "--spin: expected degrees from -360 to 360, got 'nan'"},
        {{"--spin", "inf"}, "--spin"},
        {{"--angle", "720"}, "--angle: expected degrees from -360 to 360, got '720'"},
        {{"--maps="}, "--maps"},
        {{"--output="}, "--output"},
        {{"--every", "0", "--output", output}, "--every: expected a whole number from 1 to 99999, got '0'"},
        {{"--every", "2", "--last", "--output", output}, "exclude each other"},
        {{"--last"}, "need --output"},
        {{"--last=yes", "--output", output}, "last was given a disallowed"},
        {{"--fps", "0"}, "--fps: expected a whole number from 1 to 1000, got '0'"},
        {{"--fps", "1001"}, "--fps"},
        {{"--fps", "29.97"}, "got '29.97'"},
        {{"--benchmark=yes"}, "benchmark was given a disallowed"},
        {{"--benchmark", "--frames", "1"}, "--benchmark needs --frames 2"},
        {{"--rate", "0"}, "--rate: expected steps per second, a number from 0.001 to 1000, got '0'"},
        {{"--rate", "60x"}, "--rate: expected steps per second"},
        {{"--rate", "-60"}, "--rate: expected steps per second"},
        {{"--rate", "60", "--fps", "14"}, "--rate 60 at --fps 14 takes more than 4 steps a frame"},
        {{"--adaptive-allocator=yes"}, "adaptive-allocator was given a disallowed"},
        {{"--video", ""}, "--video: expected a file name"},
        {{"--output", ""}, "--output: expected a directory"},
        {{"--video"}, "--video: 1 required FILE missing"},
        {{"--encode-inline"}, "--encode-inline needs --video FILE"},
        {{"--encode-inline=yes", "--video", "x.mp4"}, "encode-inline was given a disallowed"},
        {{"--fit", "contain"}, "--fit: expected demo or cover, got 'contain'"},
        {{"--fit="}, "--fit"},
        {{"--rain", "-1"}, "--rain: expected drops per second, a number from 0 to 1000, got '-1'"},
        {{"--rain", "1001"}, "--rain: expected drops per second"},
        {{"--rain", "many"}, "--rain: expected drops per second"},
        {{"--rain", "5", "--seed", "x"}, "--seed: expected a whole number from 0 to 4294967295, got 'x'"},
        {{"--rain", "5", "--seed", "4294967296"}, "--seed: expected a whole number"},
        {{"--seed", "3"}, "--seed needs --rain N"},
        {{"--rain", "0", "--seed", "3"}, "--seed needs --rain N"},
        {{"--colour", "blue"}, "unknown option '--colour'"},
        {{"--colour=blue"}, "unknown option '--colour'"},
        {{"frames"}, "unexpected argument 'frames'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, usageStatus) << shown;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << shown << "-> " << result.output;
        EXPECT_EQ(result.output.find("frames per second"), std::string::npos) << shown;
    }
    EXPECT_FALSE(fs::exists(output)) << "a refused command line must not create its output directory";

    const ToolRun noMaps = run({"--maps", (root / "no-such-directory").string()});
    EXPECT_EQ(noMaps.status, 1);
    EXPECT_NE(noMaps.output.find("map1.dat"), std::string::npos) << noMaps.output;
    EXPECT_NE(noMaps.output.find("--maps " + (root / "no-such-directory").string()
                                 + ": there is no such directory to read map1.dat and map2.dat from\n"),
              std::string::npos)
        << noMaps.output;
    const ToolRun fileAsMaps = run({"--maps", (root / "maps" / "map1.dat").string()});
    EXPECT_EQ(fileAsMaps.status, 1);
    EXPECT_NE(fileAsMaps.output.find("--maps " + (root / "maps" / "map1.dat").string() + ": not a directory"),
              std::string::npos)
        << fileAsMaps.output;
    EXPECT_EQ(fileAsMaps.output.find("frames per second"), std::string::npos) << fileAsMaps.output;
}

// The closing lines count frames in the number the count needs.
TEST_F(RenderTool, CountsFramesInTheRightNumber)
{
    // Each run has to contain all the texts listed for it, so one run can check both the frame
    // line and the benchmark's line.
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> said;
    };
    // Both clip runs write to this one path, so the second also has to cope with a file that is
    // already there.
    const std::string clip = (root / "counted.webp").string();
    // The line break in front keeps "1 frame" from matching the end of a larger number. The
    // benchmark leaves out the first frame, so a run of two frames says "2 frames" in one line and
    // "1 frame" in the other: each count needs its own choice of word.
    const Case cases[] = {
        {{"--frames", "1"}, {"\n1 frame of 160x120, "}},
        {{"--frames", "3"}, {"\n3 frames of 160x120, "}},
        {{"--frames", "2", "--benchmark"}, {"\n2 frames of 160x120, ", "over 1 frame (the first"}},
        {{"--frames", "3", "--benchmark"}, {"over 2 frames (the first"}},
        {{"--frames", "1", "--video", clip}, {"\n1 frame at 30 per second in " + clip}},
        {{"--frames", "2", "--video", clip}, {"\n2 frames at 30 per second in " + clip}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--size", smallSize});
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << result.output;
        for (const std::string& text : c.said)
            EXPECT_NE(result.output.find(text), std::string::npos) << text << " in\n" << result.output;
    }
}

TEST_F(RenderTool, UnwritableOutputFailsBeforeRendering)
{
    const fs::path file = root / "plain-file";
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the tool runs.
    std::ofstream(file) << "not a directory";
    // A file where the directory should be, a directory below a file, and a directory that
    // exists but takes no files, not even from root.
    for (const fs::path& output : {file, file / "frames", fs::path("/proc")}) {
        // A plain name where a folder is needed, a path that leads through a file, and an existing
        // folder that refuses new files fail at different points. The message must name the output
        // directory for all three.
        const ToolRun result = run({"--frames", "2", "--size", smallSize, "--output", output.string()});
        EXPECT_NE(result.status, 0) << output;
        EXPECT_NE(result.output.find("output directory " + output.string()), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("frames per second"), std::string::npos) << result.output;
    }
    // The tool must not have replaced or emptied the file that stood in its way.
    EXPECT_EQ(fileBytes(file), "not a directory");
}

TEST_F(RenderTool, FindsTheMapsInTheWorkingDirectoryOrWhereToldAndSaysSoOtherwise)
{
    // Serves first as a working directory and later as a --maps directory without maps. The first
    // run leaves its output folder in it, but no map file.
    const fs::path empty = root / "empty";
    fs::create_directory(empty);
    const fs::path relativeOutput = "relative-output";
    // Relative output paths count from where the tool was started, not from the maps.
    const ToolRun told = run({"--frames", "2", "--size", smallSize, "--maps", (root / "maps").string(), "--output",
                          relativeOutput.string()},
                         empty);
    EXPECT_EQ(told.status, 0) << told.output;
    // Two frames give two files, and their place shows that naming a maps directory did not change
    // what relative paths count from.
    EXPECT_EQ(fileNames(empty / relativeOutput).size(), 2u);

    // No --maps here: the two files are found because the tool is started in their folder.
    const ToolRun inPlace = run({"--frames", "1", "--size", smallSize}, root / "maps");
    EXPECT_EQ(inPlace.status, 0) << inPlace.output;
    EXPECT_NE(inPlace.output.find("\n1 frame of 160x120, "), std::string::npos) << inPlace.output;

    // Started in root with a directory that has neither file: a directory named by the user must
    // lead to a failure, not to the default maps.
    const ToolRun wrongPlace = run({"--frames", "1", "--size", smallSize, "--maps", empty.string()}, root);
    EXPECT_NE(wrongPlace.status, 0);
    EXPECT_NE(wrongPlace.output.find("map1.dat and map2.dat"), std::string::npos) << wrongPlace.output;
}

// Run where map1.dat cannot be read whole, the tool renders the default maps and says so: one
// line names the directory it renders from, one says why the current directory's files are not
// used. Where the current directory's maps are good, or --maps names a directory, it names that.
TEST_F(RenderTool, NamesTheMapsItRendersAndWhyTheCurrentDirectorysAreNot)
{
    struct Case {
        const char* what;
        void (*make)(const fs::path& map1);
        const char* reason;
        bool file; // a regular file, read and found wanting; else never opened
    };
    const Case cases[] = {
        {"directory", [](const fs::path& map1) { fs::create_directory(map1); }, "map1.dat is a directory", false},
        {"fifo", [](const fs::path& map1) { ASSERT_EQ(mkfifo(map1.c_str(), 0644), 0); }, "map1.dat is a named pipe",
         false},
        {"dangling link", [](const fs::path& map1) { fs::create_symlink("nowhere", map1); },
         "map1.dat is a link to nothing (nowhere)", false},
        {"link to a device", [](const fs::path& map1) { fs::create_symlink("/dev/null", map1); },
         "map1.dat is a link to a character device (/dev/null)", false},
        {"missing", [](const fs::path&) {}, "map1.dat is missing", false},
        {"empty", [](const fs::path& map1) { std::ofstream{map1}; }, "map1.dat holds only 0 of 3145728 pixel bytes",
         true},
        // Plain bytes, which zlib's reader would pass through as if inflated.
        {"garbage", [](const fs::path& map1) { std::ofstream{map1} << std::string(1000, '?'); },
         "map1.dat is not a gzip stream", true},
        {"short gzip stream",
         [](const fs::path& map1) { writeMap(map1, 16, 3, floorPixel); },
         "map1.dat holds only 768 of 3145728 pixel bytes", true},
        {"broken gzip stream",
         [](const fs::path& map1) {
             // A gzip header, then a deflate block of the reserved type 3.
             const char bytes[] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3, 7, 1, 2, 3, 4, 5, 6, 7, 8};
             std::ofstream{map1, std::ios::binary}.write(bytes, sizeof bytes);
         },
         "map1.dat cannot be read: invalid block type", true},
    };
    const std::string defaults = std::string("Maps: map1.dat and map2.dat from ") + VELLMAR_BUILD_DATA_DIR + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = root / "unusable" / c.what;
        fs::create_directories(here);
        fs::copy_file(root / "maps" / "map2.dat", here / "map2.dat");
        c.make(here / "map1.dat");
        const ToolRun result = run({"--frames", "1", "--size", smallSize}, here);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find(defaults), std::string::npos) << result.output;
        const std::string why =
            "Not using the map files in the current directory " + fs::canonical(here).string() + ": " + c.reason + "\n";
        EXPECT_NE(result.output.find(why), std::string::npos) << result.output;

        const ToolRun told = run({"--frames", "1", "--size", smallSize, "--maps", (root / "maps").string()}, here);
        EXPECT_EQ(told.status, 0) << told.output;
        EXPECT_NE(told.output.find("Maps: map1.dat and map2.dat from " + (root / "maps").string() + "\n"),
                  std::string::npos)
            << told.output;
        EXPECT_EQ(told.output.find("Not using"), std::string::npos) << "--maps was asked for: " << told.output;

        // Named with --maps, the directory is refused with the same reason.
        const ToolRun refused = run({"--frames", "1", "--size", smallSize, "--maps", here.string()}, root);
        EXPECT_EQ(refused.status, 1) << refused.output;
        const std::string refusal = c.file ? "--maps " + here.string() + ": " + c.reason + "\n"
                                           : "--maps " + here.string() + ": map1.dat and map2.dat are not both there ("
                + c.reason + ")";
        EXPECT_NE(refused.output.find(refusal), std::string::npos) << refused.output;
        EXPECT_EQ(refused.output.find("frames per second"), std::string::npos) << refused.output;
    }
    const ToolRun inPlace = run({"--frames", "1", "--size", smallSize}, root / "maps");
    EXPECT_NE(inPlace.output.find("Maps: map1.dat and map2.dat from " + fs::canonical(root / "maps").string() + "\n"),
              std::string::npos)
        << inPlace.output;
    EXPECT_EQ(inPlace.output.find("Not using"), std::string::npos) << inPlace.output;
    // A directory without any map file has nothing to explain.
    const ToolRun bare = run({"--frames", "1", "--size", smallSize}, root);
    EXPECT_NE(bare.output.find(defaults), std::string::npos) << bare.output;
    EXPECT_EQ(bare.output.find("Not using"), std::string::npos) << bare.output;
}

// A copy of the tool takes the maps installed beside it, ../share/vellmar from its folder. Where
// neither the current directory's nor those can be used, it says why and draws nothing.
TEST_F(RenderTool, SaysWhyWhenNeitherTheCurrentNorTheInstalledMapsCanBeUsed)
{
    const fs::path prefix = root / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "vellmar");
    const fs::path tool = prefix / "bin" / "vellmar-render";
    fs::copy_file(VELLMAR_RENDER_TOOL, tool);
    const fs::path installed = fs::canonical(prefix / "share" / "vellmar");
    const fs::path here = root / "bad-here";
    fs::create_directories(here);
    std::ofstream{here / "map1.dat"} << "not a map";
    fs::copy_file(root / "maps" / "map2.dat", here / "map2.dat");
    const auto runCopy = [&] {
        return vellmar::support::runProgram(tool.string(), {"--frames", "1", "--size", smallSize}, here,
                                            root / "log.txt");
    };

    const ToolRun noneInstalled = runCopy();
    EXPECT_EQ(noneInstalled.status, 1) << noneInstalled.output;
    EXPECT_NE(noneInstalled.output.find("Not using the map files in the current directory " + fs::canonical(here).string()
                                        + ": map1.dat is not a gzip stream\n"),
              std::string::npos)
        << noneInstalled.output;
    EXPECT_NE(noneInstalled.output.find("vellmar-render: map1.dat and map2.dat are neither in the current directory nor in "
                                        + installed.string() + "; name their directory with --maps\n"),
              std::string::npos)
        << noneInstalled.output;

    fs::copy_file(root / "maps" / "map1.dat", installed / "map1.dat");
    std::ofstream{installed / "map2.dat"} << std::string(100, '?');
    const ToolRun badInstalled = runCopy();
    EXPECT_EQ(badInstalled.status, 1) << badInstalled.output;
    EXPECT_NE(badInstalled.output.find("vellmar-render: no usable map1.dat and map2.dat in the current directory, and "
                                       "those in " + installed.string()
                                       + " cannot be used (map2.dat is not a gzip stream); name a "
                                         "directory of good ones with --maps\n"),
              std::string::npos)
        << badInstalled.output;
    EXPECT_EQ(badInstalled.output.find("frames per second"), std::string::npos) << badInstalled.output;

    fs::copy_file(root / "maps" / "map2.dat", installed / "map2.dat", fs::copy_options::overwrite_existing);
    const ToolRun goodInstalled = runCopy();
    EXPECT_EQ(goodInstalled.status, 0) << goodInstalled.output;
    EXPECT_NE(goodInstalled.output.find("Maps: map1.dat and map2.dat from " + installed.string() + "\n"),
              std::string::npos)
        << goodInstalled.output;
}

// Reads what the child writes to the other end of its terminal or pipe until it ends, then waits
// for it.
ToolRun collectOutput(vellmar::support::ChildProcess& child, int reading)
{
    // Its status is filled in further down only if the child exited by itself within the time
    // allowed; otherwise it keeps its initial value.
    ToolRun result;
    char buffer[4096];
    for (;;) {
        // Reading goes on to the end before the wait. The other way round, a child that filled the
        // pipe's buffer would block on its next write and never exit.
        const ssize_t count = read(reading, buffer, sizeof buffer);
        // A read interrupted by a signal returns -1 with EINTR and is tried again; an end of file
        // or any other error ends the loop.
        if (count > 0)
            result.output.append(buffer, std::size_t(count));
        else if (count == 0 || errno != EINTR)
            break; // EIO from a terminal once the child has closed its end
    }
    // This function closes the reading end it was given, so the caller must not use or close it
    // afterwards.
    close(reading);
    // A child may close its outputs and still hang, so the wait has a limit. No result, or an end
    // by a signal, leaves the status untouched.
    const auto termination = child.waitForExit(std::chrono::minutes(2));
    if (termination && termination->exited)
        result.status = termination->status;
    return result;
}

// Runs vellmar-render in the maps directory with both its outputs on writing, read from reading.
ToolRun runOn(const std::vector<std::string>& arguments, const fs::path& directory, int writing, int reading)
{
    // The same descriptor serves as standard output and standard error, so the progress line and
    // the report arrive in one stream in the order they were written.
    vellmar::support::Launch launch{arguments, {"DISPLAY"}, directory.string(), writing, writing};
    vellmar::support::ChildProcess child;
    const bool started = child.start(launch);
    // This process must give up its own copy of the writing end once the child has been started.
    // While it stayed open, the reading end would not report an end and collectOutput would wait
    // for good.
    close(writing);
    // Nothing was started, so there is nothing to read: the remaining descriptor is closed here
    // and the reason for the failure takes the place of the output. Both descriptors are thus
    // closed on either path.
    if (!started) {
        close(reading);
        return {-1, 0, child.failure()};
    }
    return collectOutput(child, reading);
}

// On a terminal a progress line counts the frames, rewritten in place with carriage returns and
// wiped before the closing report; on a pipe (as on a file) nothing of it appears.
TEST_F(RenderTool, ProgressLineOnATerminalOnly)
{
    // The first entry is the program itself, which run() would add but the launch used here
    // expects in the list.
    const std::vector<std::string> arguments{VELLMAR_RENDER_TOOL, "--frames", "40", "--size", smallSize};
    const fs::path maps = root / "maps";

    int terminal = -1;
    int childEnd = -1;
    ASSERT_EQ(openpty(&terminal, &childEnd, nullptr, nullptr, nullptr), 0) << "openpty";
    // openpty takes no flags, so close-on-exec is set afterwards, for the same effect as O_CLOEXEC
    // with pipe2 below: the program started does not keep these two descriptors open under their
    // own numbers.
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    fcntl(childEnd, F_SETFD, FD_CLOEXEC);
    const ToolRun onTerminal = runOn(arguments, maps, childEnd, terminal);
    EXPECT_EQ(onTerminal.status, 0) << onTerminal.output;
    // The first frame is always shown; later ones a few times a second.
    const std::size_t first = onTerminal.output.find("\r1/40 frames  ");
    // Has to stop the test on a miss, because the searches that follow start from this position.
    ASSERT_NE(first, std::string::npos) << onTerminal.output;
    EXPECT_NE(onTerminal.output.find(" fps  ", first), std::string::npos) << onTerminal.output;
    EXPECT_NE(onTerminal.output.find(" left", first), std::string::npos) << onTerminal.output;
    // Wiped with blanks over its whole width, before the report on standard output.
    const std::size_t report = onTerminal.output.find("40 frames of 160x120");
    ASSERT_NE(report, std::string::npos) << onTerminal.output;
    // Looks backwards from the report. The nearest carriage return is the one that ends the wipe
    // and takes the cursor back to the start of the line, and the one before it begins the wipe.
    // What lies between them is the text written over the progress line.
    const std::size_t lastReturn = onTerminal.output.rfind('\r', report);
    ASSERT_NE(lastReturn, std::string::npos);
    const std::size_t wipeStart = onTerminal.output.rfind('\r', lastReturn - 1);
    ASSERT_NE(wipeStart, std::string::npos);
    const std::string wipe = onTerminal.output.substr(wipeStart + 1, lastReturn - wipeStart - 1);
    // The sample is about the shortest progress line possible, 31 characters. A wipe shorter than
    // that would leave the end of the old line visible behind the report.
    EXPECT_GE(wipe.size(), std::string("1/40 frames  0.0 fps  0:00 left").size());
    EXPECT_EQ(wipe.find_first_not_of(' '), std::string::npos) << "not blanks: '" << wipe << "'";

    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    // Entry 1 of a pipe is the writing end and entry 0 the reading end, in the order runOn takes
    // them.
    const ToolRun onPipe = runOn(arguments, maps, pipeEnds[1], pipeEnds[0]);
    EXPECT_EQ(onPipe.status, 0) << onPipe.output;
    EXPECT_NE(onPipe.output.find("40 frames of 160x120"), std::string::npos) << onPipe.output;
    // Checks for carriage returns and for the counter separately, as a progress line printed with
    // plain line breaks would pass the first.
    EXPECT_EQ(onPipe.output.find('\r'), std::string::npos) << onPipe.output;
    EXPECT_EQ(onPipe.output.find("/40 frames"), std::string::npos) << onPipe.output;
    // And on a file, as every other run here writes.
    const ToolRun onFile = run({"--frames", "40", "--size", smallSize});
    EXPECT_EQ(onFile.output.find('\r'), std::string::npos) << onFile.output;
}

// --help and -h print the same text, naming every option with its value, and render nothing.
TEST_F(RenderTool, HelpNamesEveryOption)
{
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(run({"-h"}).output, help.output);
    EXPECT_EQ(run({"--frames", "5", "--help"}).output, help.output) << "help wins over the other options";
    for (const char* option : {"--frames N", "--size WxH", "--level N", "--passes N", "--drag F-L:X,Y", "--finger F-L:X,Y", "--spin DEG",
                               "--angle DEG", "--fit FIT", "--rain N", "--seed S", "--maps DIR", "--draw-broken-maps", "--output DIR", "--every N", "--last",
                               "--video FILE", "--fps N", "--rate R", "--rate-from NAME", "--benchmark",
                               "--adaptive-allocator", "--encode-inline", "-h,--help"})
        EXPECT_NE(help.output.find(std::string("\n  ") + option + " "), std::string::npos) << option << " in\n"
                                                                                           << help.output;
    EXPECT_NE(help.output.find("../share/vellmar from its folder"), std::string::npos) << "where the maps are looked for";
    EXPECT_EQ(help.output.find(VELLMAR_BUILD_DATA_DIR), std::string::npos) << "no path of this build in the manual";
    EXPECT_EQ(help.output.find("frames per second\n"), std::string::npos) << "nothing rendered";
}

// The saved picture is what the demo's frame cycle draws, read back from the GL in this
// process, with the rows turned so the PNG starts at the top.
TEST_F(RenderTool, PngIsTheDemoFrameTopRowFirst)
{
    constexpr int frames = 6;
    const Picture saved = lastFrame("reference", {"--frames", std::to_string(frames)});
    ASSERT_EQ(saved.width, smallWidth);

    vellmar::OffscreenContext context;
    ASSERT_TRUE(context.open(smallWidth, smallHeight)) << context.failure();
    vellmar::loadMultitextureEntryPoints(eglGetProcAddress);
    const fs::path maps = root / "maps";
    auto surface = std::make_unique<vellmar::WaterSurface>(2, maps.c_str(), vellmar::PassRequest::asTheBoardAllows);
    vellmar::FrameState state;
    vellmar::reshapeView(state, smallWidth, smallHeight);
    for (int frame = 0; frame < frames; ++frame) {
        vellmar::spinView(state);
        vellmar::runFrame(*surface, state);
    }
    std::vector<std::uint8_t> rgba(std::size_t(smallWidth) * smallHeight * 4);
    context.readPixels(rgba.data());
    surface.reset();
    vellmar::glActiveTextureARB = nullptr;
    vellmar::glMultiTexCoord2fvARB = nullptr;

    std::size_t mismatches = 0;
    for (int row = 0; row < smallHeight; ++row)
        for (int x = 0; x < smallWidth; ++x)
            for (int k = 0; k < 3; ++k)
                if (saved.rgb[(std::size_t(row) * smallWidth + x) * 3 + k]
                    != rgba[(std::size_t(smallHeight - 1 - row) * smallWidth + x) * 4 + k])
                    ++mismatches;
    EXPECT_EQ(mismatches, 0u);
}

} // namespace
