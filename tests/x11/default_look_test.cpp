// The demo as the README starts it: scripts/run from the source tree, on this build tree, with
// the default floor and sky the build makes. With a display it opens a window on the test's own
// Xvfb, and the picture is rich, not a flat field; the water starts still and bends the floor
// under a left-button drag. Without one it says so and renders a clip where it says it does, and
// the last clip stays until the new one is whole.
#include "harness/demoSession.h"
#include "harness/pictureMeasures.h"
#include "harness/timeouts.h"
#include "support/childProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace vellmar::x11;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path sourceDirectory = VELLMAR_SOURCE_DIR;
const fs::path binaryDirectory = VELLMAR_BINARY_DIR;

// scripts/run checks the build first, then the demo pauses five seconds after its report.
// scripts/run checks the build before it starts the demo.
constexpr auto scriptStartTimeout = std::chrono::milliseconds(120s);
constexpr auto clipTimeout = std::chrono::milliseconds(240s);
constexpr int leftButton = 1;

// The window the script opens: the program invoked as ../vellmar from build/run.
const std::string windowTitle = "../vellmar";

// A rich picture: the tiles' tints, the lane lines, the medallion and the sky over them.
constexpr std::size_t manyColours = 1000;
constexpr int brightnessSpread = 80; // between the darkest and the brightest tenth, of 255
constexpr double littleBlack = 0.05; // a square window: the plane covers it
constexpr double sidesBlack = 0.25;  // a 4:3 picture: the background shows beside the plane

// Bending is measured in a box at the middle of the window, where the pointer drags, over the
// medallion's fine pieces: the share of its pixels whose colour has moved away from the first
// picture by more than filtering can explain. The first frames show still water there (the
// travelling sources start as single cells whose ripples take many frames to reach the middle),
// so the floor as it lies, lines straight.
// Wherever the surface slopes, refraction shifts the floor and its lines bend, and the fine
// detail changes colour. In the demo's 300 x 300 window a grout line is about a pixel wide, too
// thin to fit lines to; the shift of detail is the robust sign of the same bending.
constexpr int boxHalf = 30; // pixels
constexpr int movedColour = 48; // largest channel difference that still counts as the same colour
constexpr double stillShare = 0.02;
constexpr double bentShare = 0.15;
constexpr int dragSamples = 8;
constexpr auto dragSampleInterval = 250ms;

// The clip scripts/run renders without a display.
constexpr int clipWidth = 1024;
constexpr int clipHeight = 768;
const std::vector<std::string> clipFiles = {
    "frame-00010.png", "frame-00020.png", "frame-00030.png", "frame-00040.png",
    "frame-00050.png", "frame-00060.png", "frame-00070.png", "frame-00080.png",
    "frame-00090.png", "frame-00100.png", "frame-00110.png", "frame-00120.png"};

int brightness(const Colour& colour)
{
    return (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
}

std::size_t distinctColours(const Picture& picture)
{
    std::set<std::uint32_t> colours;
    for (const Colour& colour : picture.pixels)
        colours.insert(std::uint32_t(colour.red) << 16 | std::uint32_t(colour.green) << 8 | colour.blue);
    return colours.size();
}

// From the darkest tenth of the pixels to the brightest tenth.
int spreadOfBrightness(const Picture& picture)
{
    std::vector<int> levels;
    for (const Colour& colour : picture.pixels)
        levels.push_back(brightness(colour));
    if (levels.empty())
        return 0;
    std::sort(levels.begin(), levels.end());
    return levels[levels.size() * 9 / 10] - levels[levels.size() / 10];
}

void expectRichPicture(const Picture& picture, double mostBlack)
{
    EXPECT_GT(distinctColours(picture), manyColours);
    EXPECT_GT(spreadOfBrightness(picture), brightnessSpread);
    EXPECT_LT(blackShare(picture), mostBlack);
}

double movedShare(const Picture& picture, const Picture& still, const Box& box)
{
    if (picture.width != still.width || picture.height != still.height)
        return 1.0;
    int moved = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            const Colour& a = picture.at(x, y);
            const Colour& b = still.at(x, y);
            const int difference = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                                             std::abs(a.blue - b.blue)});
            moved += difference > movedColour ? 1 : 0;
        }
    }
    return double(moved) / double(box.width * box.height);
}

class DefaultLook : public testing::Test {
protected:
    // The script runs from the root it lies in and builds in root/build. That is the source tree
    // when this build tree is its build/; otherwise a stand-in root links the source tree's
    // scripts and this build tree as build, so the script checks and uses this tree, not another.
    void SetUp() override
    {
        std::error_code ignored;
        if (fs::equivalent(binaryDirectory, sourceDirectory / "build", ignored)) {
            root = sourceDirectory;
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "vellmar-look-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary directory";
        standIn = pattern;
        fs::create_directory_symlink(sourceDirectory / "scripts", standIn / "scripts");
        fs::create_directory_symlink(binaryDirectory, standIn / "build");
        root = standIn;
    }

    void TearDown() override
    {
        if (!standIn.empty())
            fs::remove_all(standIn); // the links, not what they point to
    }

    std::string script() const { return (root / "scripts" / "run").string(); }

    fs::path root;
    fs::path standIn;
};

TEST_F(DefaultLook, RunScriptOpensARichWindowWhoseFloorBendsUnderADrag)
{
    DemoSession session;
    ASSERT_TRUE(session.startServer(1024, 768)) << session.failure();
    ASSERT_TRUE(session.startDemo({script(), "window"}, windowTitle, {}, root.string(), scriptStartTimeout))
        << session.failure();
    const auto first = session.waitUntilDrawn(scriptStartTimeout);
    ASSERT_TRUE(first) << session.failure();
    const auto box = windowBox(session.server(), session.window());
    ASSERT_TRUE(box);
    EXPECT_LT(box->width, 1024) << "an argument keeps a window";
    expectRichPicture(*first, littleBlack);

    // Still water at first: the next frame shows the floor in the box just as the first did.
    const int x = first->width / 2;
    const int y = first->height / 2;
    const Box underPointer{x - boxHalf, y - boxHalf, 2 * boxHalf, 2 * boxHalf};
    const auto second = session.nextFrame(*first, changeTimeout);
    ASSERT_TRUE(second) << session.failure();
    EXPECT_LT(movedShare(*second, *first, underPointer), stillShare) << "the water should start still";

    // A left-button drag pokes the water under the pointer every frame: while it lasts, the floor
    // there stays bent, in every picture.
    ASSERT_TRUE(session.pointAt(x, y)) << session.failure();
    ASSERT_TRUE(session.input().press(leftButton));
    ASSERT_TRUE(session.pointAt(x + 2, y)) << session.failure();
    const auto bent = [&] { return movedShare(session.grab(), *first, underPointer); };
    EXPECT_TRUE(eventually([&] { return bent() > bentShare; }, changeTimeout)) << "the floor never bent";
    std::vector<double> during;
    Picture previous = session.grab();
    for (int i = 0; i < dragSamples; ++i) {
        std::this_thread::sleep_for(dragSampleInterval);
        const auto frame = session.nextFrame(previous, changeTimeout);
        ASSERT_TRUE(frame) << session.failure();
        during.push_back(movedShare(*frame, *first, underPointer));
        previous = *frame;
    }
    EXPECT_GT(*std::min_element(during.begin(), during.end()), bentShare)
        << "the floor under the pointer straightened during the drag";
    ASSERT_TRUE(session.input().release(leftButton));
    ASSERT_TRUE(session.pointAt(x, y)) << session.failure();
    expectRichPicture(session.grab(), littleBlack);

    const auto termination = session.quitWithEscape(exitTimeout);
    ASSERT_TRUE(termination) << session.failure();
    EXPECT_TRUE(termination->exited && termination->status == 0) << describe(*termination);
}

TEST_F(DefaultLook, RunScriptWithoutADisplaySaysSoAndRendersAClip)
{
    const fs::path clip = binaryDirectory / "clip";
    for (const std::string& name : clipFiles)
        fs::remove(clip / name);
    fs::remove(clip / "water.mp4");

    // The demo's rate is the clip's, named in the demo's words; its argument (a window) has no use
    // without a display.
    DemoProcess run;
    ASSERT_TRUE(run.start({script(), {"window"}, {"DISPLAY", "VELLMAR_RATE=60"}, root.string()})) << run.failure();
    const auto termination = run.waitForExit(clipTimeout);
    ASSERT_TRUE(termination) << "still running; output:\n" << run.output() << run.errorOutput();
    EXPECT_TRUE(termination->exited && termination->status == 0)
        << describe(*termination) << "\n" << run.output() << run.errorOutput();

    // Plain words on the standard error: why there is no window, what happens instead, and where.
    const std::string& errors = run.errorOutput();
    EXPECT_NE(errors.find("No X display"), std::string::npos) << errors;
    EXPECT_NE(errors.find("cannot open its window"), std::string::npos) << errors;
    EXPECT_NE(run.output().find("fixed simulation rate: 60 steps per second\n"), std::string::npos) << run.output();
    EXPECT_NE(errors.find("Not used without a display: the arguments 'window'"), std::string::npos) << errors;
    const std::string where = "Every 10th frame is in ";
    const std::size_t at = errors.find(where);
    ASSERT_NE(at, std::string::npos) << errors;
    const std::size_t begin = at + where.size();
    const fs::path named = errors.substr(begin, errors.find(" (", begin) - begin);
    std::error_code ignored;
    EXPECT_TRUE(fs::equivalent(named, clip, ignored)) << named << " is not " << clip;
    EXPECT_NE(errors.find("frame-00010.png to frame-00120.png"), std::string::npos) << errors;
    // And a clip any player shows, named for the user: an MP4 file (its first box is "ftyp").
    const fs::path video = clip / "water.mp4";
    EXPECT_NE(errors.find("Watch the clip: " + (named / "water.mp4").string()), std::string::npos) << errors;
    std::ifstream videoFile(video, std::ios::binary);
    char head[8] = {};
    videoFile.read(head, sizeof head);
    EXPECT_EQ(std::string(head + 4, 4), "ftyp") << video;
    std::error_code noSize;
    EXPECT_GT(fs::file_size(video, noSize), 10000u) << video;

    // Two steps a frame at 60 steps a second and 30 frames: the tenth frame is the one
    // vellmar-render draws with that rate.
    const fs::path reference = clip / "reference";
    const auto rendered = vellmar::support::runProgram(
        (binaryDirectory / "programs" / "render" / "vellmar-render").string(),
        {"--frames", "10", "--spin", "1", "--rate", "60", "--maps", "run", "--output",
         reference.string(), "--last"},
        binaryDirectory, clip / "reference.txt");
    EXPECT_EQ(rendered.status, 0) << rendered.output;
    EXPECT_TRUE(samePixels(readPng(reference / "frame-00010.png"), readPng(named / "frame-00010.png")));
    fs::remove_all(reference);
    fs::remove(clip / "reference.txt");

    // The clip spins the plane through edge-on, so only its first picture shows the floor face
    // on; every picture is a new one.
    Picture previous;
    for (const std::string& name : clipFiles) {
        SCOPED_TRACE(name);
        const Picture picture = readPng(named / name);
        ASSERT_EQ(picture.width, clipWidth);
        ASSERT_EQ(picture.height, clipHeight);
        if (previous.empty())
            expectRichPicture(picture, sidesBlack);
        else
            EXPECT_FALSE(samePixels(picture, previous));
        previous = picture;
    }
}

} // namespace

namespace {

// The running vellmar-render whose parent is the process parent, or -1.
pid_t renderChildOf(pid_t parent)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the command may hold spaces, so read from its closing bracket.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(vellmar-render)") == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            return pid_t(std::stoi(name));
    }
    return -1;
}

// The folders scripts/run renders into beside build/clip.
std::vector<fs::path> renderingFolders()
{
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(binaryDirectory))
        if (entry.path().filename().string().starts_with("clip.rendering-"))
            folders.push_back(entry.path());
    return folders;
}

TEST_F(DefaultLook, RunScriptWithoutADisplayKeepsTheLastClipUntilTheNewOneIsWhole)
{
    // The last clip, as far as the script can tell.
    const fs::path clip = binaryDirectory / "clip";
    fs::create_directories(clip);
    const std::vector<std::string> lastClip = {"water.mp4", "frame-00010.png", "frame-00120.png"};
    for (const std::string& name : lastClip)
        std::ofstream(clip / name) << "the last clip's " << name;
    for (const fs::path& folder : renderingFolders())
        fs::remove_all(folder);

    DemoProcess run;
    ASSERT_TRUE(run.start({script(), {}, {"DISPLAY"}, root.string()})) << run.failure();
    // Well into the new render, the last clip is all there.
    pid_t render = -1;
    const bool rendering = eventually(
        [&] {
            const std::vector<fs::path> folders = renderingFolders();
            if (folders.size() != 1 || !fs::exists(folders.front() / "frame-00010.png"))
                return false;
            render = renderChildOf(run.id());
            return render > 0;
        },
        clipTimeout);
    ASSERT_TRUE(rendering) << run.output() << run.errorOutput();
    for (const std::string& name : lastClip)
        EXPECT_TRUE(fs::exists(clip / name)) << name;

    // A render that does not finish (stopped, as by Ctrl-C) leaves the last clip as it was, and
    // nothing of its own.
    ASSERT_EQ(::kill(render, SIGINT), 0);
    const auto termination = run.waitForExit(exitTimeout);
    ASSERT_TRUE(termination) << "still running; output:\n" << run.output() << run.errorOutput();
    EXPECT_FALSE(termination->exited && termination->status == 0) << run.errorOutput();
    for (const std::string& name : lastClip) {
        std::ifstream file(clip / name);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "the last clip's " + name);
    }
    EXPECT_TRUE(renderingFolders().empty());
    EXPECT_FALSE(fs::exists(binaryDirectory / "clip.old"));
    for (const std::string& name : lastClip)
        fs::remove(clip / name);
}

} // namespace
