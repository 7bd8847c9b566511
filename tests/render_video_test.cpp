// vellmar-render --video: clips of each kind read back through FFmpeg's own demuxers and decoders
// (frame count, size, rate, first picture against the PNG of the same frame); refusals before the
// first frame; and a render stopped by a signal or by a failing write leaves no clip behind.
#include "clips/clipModule.h"
#include "clips/clipReader.h"

#include "support/childProcess.h"
#include "support/gzipFiles.h"
#include "support/renderedFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int clipWidth = 160;
constexpr int clipHeight = 120;
constexpr const char* clipSize = "160x120";

using vellmar::support::ClipContents;
using vellmar::support::fileBytes;
using vellmar::support::fileNames;
using vellmar::support::meanDifference;
using vellmar::support::Picture;
using vellmar::support::readAnimatedWebp;
using vellmar::support::readPng;
using vellmar::support::readWithFfmpeg;

// A map's pixels: a checkerboard in green over ramps in the other channels, so that a clip's
// frames have edges and gradients both.
std::vector<std::uint8_t> mapPixels(int side, int bytesPerPixel)
{
    std::vector<std::uint8_t> pixels(std::size_t(side) * std::size_t(side) * std::size_t(bytesPerPixel));
    std::size_t at = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool light = ((x * 16 / side) + (y * 16 / side)) % 2 != 0;
            for (int k = 0; k < bytesPerPixel; ++k)
                pixels[at++] = std::uint8_t(k == 1 ? (light ? 200 : 60) : (x + y * k) / 4);
        }
    }
    return pixels;
}

using vellmar::support::ChildProcess;
using Ending = vellmar::support::ProgramRun;

struct Launch {
    std::vector<std::string> arguments;
    fs::path log;                         // standard output and standard error
    rlim_t fileSizeLimit = RLIM_INFINITY; // bytes any one file may grow to
};

bool launch(ChildProcess& child, const Launch& what, const fs::path& directory,
            const fs::path& program = VELLMAR_RENDER_TOOL)
{
    return vellmar::support::startProgram(child, program, what.arguments, directory, what.log, what.fileSizeLimit);
}

Ending runIn(const Launch& what, const fs::path& directory, const fs::path& program = VELLMAR_RENDER_TOOL)
{
    return vellmar::support::runProgram(program, what.arguments, directory, what.log, what.fileSizeLimit);
}

class RenderVideo : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "vellmar-video-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directory(root / "maps");
        using vellmar::support::imageHeader;
        using vellmar::support::writeGzipFile;
        ASSERT_TRUE(writeGzipFile(root / "maps" / "map1.dat", imageHeader(3), mapPixels(1024, 3)));
        ASSERT_TRUE(writeGzipFile(root / "maps" / "map2.dat", imageHeader(4), mapPixels(256, 4)));
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    static Ending run(const std::vector<std::string>& arguments)
    {
        const fs::path log = root / "log.txt";
        return runIn({arguments, log}, root / "maps");
    }

    static inline fs::path root;
};

TEST_F(RenderVideo, ClipsOfEachKindReadBackWithTheirFramesSizeAndRate)
{
    // Lossy coding of a small picture full of sharp edges: its 4 x 4 block averages stay within a
    // few levels of the PNG's (2 to 4 measured), while two frames of the water 11 frames apart
    // differ by over 30.
    constexpr double tolerance = 6.0; // mean absolute difference of block averages, levels of 255
    constexpr int frames = 12;
    constexpr int rate = 24;
    struct Case {
        const char* extension;
        const char* codec;
        ClipContents (*read)(const fs::path&);
    };
    const Case cases[] = {
        {".mp4", "h264", readWithFfmpeg},
        {".webm", "vp9", readWithFfmpeg},
        {".webp", "webp", readAnimatedWebp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const fs::path destination = root / (std::string("clip") + c.extension);
        const fs::path pngs = root / (std::string("png") + c.extension);
        fs::create_directories(destination);
        const fs::path clip = destination / (std::string("water") + c.extension);
        const Ending ending =
            run({"--frames", std::to_string(frames), "--size", clipSize, "--fps", std::to_string(rate), "--drag",
                 "2-8:80,60", "--spin", "2", "--video", clip.string(), "--output", pngs.string()});
        ASSERT_EQ(ending.status, 0) << ending.output;
        EXPECT_NE(ending.output.find(std::to_string(frames) + " frames at " + std::to_string(rate) + " per second in "
                                     + clip.string()),
                  std::string::npos)
            << ending.output;

        const ClipContents contents = c.read(clip);
        EXPECT_EQ(contents.codec, c.codec);
        EXPECT_EQ(contents.frames, frames);
        EXPECT_EQ(contents.width, clipWidth);
        EXPECT_EQ(contents.height, clipHeight);
        EXPECT_NEAR(contents.framesPerSecond, rate, 0.2); // WebP keeps whole milliseconds per frame
        if (std::string(c.extension) == ".webp") {
            EXPECT_EQ(contents.loops, 0) << "an animation in a page loops for ever";
        }

        const Picture first = readPng(pngs / "frame-00001.png");
        const Picture last = readPng(pngs / "frame-00012.png");
        ASSERT_EQ(contents.first.width, clipWidth);
        EXPECT_LE(meanDifference(contents.first, first), tolerance);
        EXPECT_GT(meanDifference(contents.first, last), 3 * tolerance) << "the comparison must tell frames apart";
        EXPECT_EQ(fileNames(destination), std::vector<std::string>{clip.filename().string()})
            << "no temporary file stays beside the clip";
    }
}

// As the PNG files, a clip is the same file for the same options, whether it is encoded on the
// thread beside the GL or in the render loop.
TEST_F(RenderVideo, SameOptionsGiveTheSameClip)
{
    for (const char* extension : {".mp4", ".webm", ".webp"}) {
        SCOPED_TRACE(extension);
        const fs::path directory = root / (std::string("same") + extension);
        fs::create_directories(directory);
        std::string clips[3];
        const char* names[] = {"first", "second", "inline"};
        for (int i = 0; i < 3; ++i) {
            const fs::path clip = directory / (std::string(names[i]) + extension);
            std::vector<std::string> arguments{"--frames", "10", "--size", clipSize, "--drag", "2-6:40,90",
                                               "--video", clip.string()};
            if (i == 2)
                arguments.push_back("--encode-inline");
            const Ending ending = run(arguments);
            ASSERT_EQ(ending.status, 0) << ending.output;
            clips[i] = fileBytes(clip);
        }
        EXPECT_GT(clips[0].size(), 1000u);
        EXPECT_TRUE(clips[0] == clips[1]) << "two runs";
        EXPECT_TRUE(clips[0] == clips[2]) << "the thread and the loop";
    }
}

// The clip is made from the frames the PNG files hold; asking for it changes none of them.
TEST_F(RenderVideo, PngFramesStayTheSameWithAClip)
{
    const std::vector<std::string> arguments{"--frames", "6", "--size", clipSize, "--drag", "2-4:30,40", "--spin", "1"};
    auto alone = arguments;
    alone.insert(alone.end(), {"--output", (root / "alone").string()});
    auto beside = arguments;
    beside.insert(beside.end(), {"--output", (root / "beside").string(), "--video", (root / "beside.mp4").string()});
    ASSERT_EQ(run(alone).status, 0);
    ASSERT_EQ(run(beside).status, 0);
    const std::vector<std::string> names = fileNames(root / "alone");
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(fileNames(root / "beside"), names);
    for (const std::string& name : names)
        EXPECT_EQ(fileBytes(root / "alone" / name), fileBytes(root / "beside" / name)) << name;
}

// What cannot be written is refused before the GL draws anything: no frame rate, no PNG
// directory, nothing at the destination.
TEST_F(RenderVideo, RefusesBeforeTheFirstFrame)
{
    struct Case {
        const char* what;
        std::string destination;
        std::vector<std::string> more;
        const char* message;
    };
    const fs::path place = root / "refused";
    fs::create_directories(place / "a-directory.mp4");
    const Case cases[] = {
        {"unknown extension", (place / "water.avi").string(), {}, "use .mp4 (H.264), .webm (VP9) or .webp"},
        {"no extension", (place / "water").string(), {}, "the extension names no clip kind"},
        {"odd size for H.264", (place / "water.mp4").string(), {"--size", "161x120"}, "even width and height"},
        {"a directory", (place / "a-directory.mp4").string(), {}, "is a directory"},
        {"missing directory", (place / "nowhere" / "water.webm").string(), {}, "cannot create a file in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"--frames", "3", "--size", clipSize, "--video", c.destination,
                                           "--output", (place / "pngs").string()};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const Ending ending = run(arguments);
        EXPECT_EQ(ending.status, 1) << ending.output;
        EXPECT_NE(ending.output.find("--video " + c.destination + ": "), std::string::npos) << ending.output;
        EXPECT_NE(ending.output.find(c.message), std::string::npos) << ending.output;
        EXPECT_EQ(ending.output.find("frames per second"), std::string::npos) << ending.output;
        EXPECT_EQ(fileNames(place), std::vector<std::string>{"a-directory.mp4"});
        EXPECT_TRUE(fileNames(place / "a-directory.mp4").empty());
    }
}

// A clip asked for inside the frames' directory, which the render itself makes: both land there.
TEST_F(RenderVideo, AClipInsideTheNewFramesDirectory)
{
    const fs::path fresh = root / "fresh" / "new";
    const Ending ending = run({"--frames", "2", "--size", clipSize, "--output", fresh.string(), "--video",
                               (fresh / "w.mp4").string()});
    EXPECT_EQ(ending.status, 0) << ending.output;
    EXPECT_EQ(fileNames(fresh), (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "w.mp4"}));
}

// A copy of the tool outside the build tree looks for the clip encoder module where an
// installation beside it would keep it; where there is none (a package without vellmar-clips),
// a clip is refused before the first frame, naming the module and the package that brings it,
// while PNG frames still render. A module that does not load is named with the loader's reason.
TEST_F(RenderVideo, AMissingEncoderIsRefusedBeforeTheFirstFrame)
{
    const fs::path prefix = root / "elsewhere";
    const fs::path copy = prefix / VELLMAR_BIN_DESTINATION / "vellmar-render";
    fs::create_directories(copy.parent_path());
    fs::copy_file(VELLMAR_RENDER_TOOL, copy);
    const fs::path module = prefix / VELLMAR_MODULE_DESTINATION / VELLMAR_CLIP_MODULE_NAME;
    const fs::path log = root / "missing.txt";
    const std::string clip = (copy.parent_path() / "water.mp4").string();
    const std::vector<std::string> scene{"--frames", "2", "--size", clipSize, "--maps", (root / "maps").string()};

    auto withClip = scene;
    withClip.insert(withClip.end(), {"--video", clip});
    Ending ending = runIn({withClip, log}, root, copy);
    EXPECT_EQ(ending.status, 1) << ending.output;
    EXPECT_NE(ending.output.find("--video " + clip + ": clips need the clip encoder " + module.string()
                                 + ", which is not installed; Debian's vellmar-clips package brings it"),
              std::string::npos)
        << ending.output;
    EXPECT_EQ(ending.output.find("frames per second"), std::string::npos) << ending.output;
    EXPECT_EQ(fileNames(copy.parent_path()), std::vector<std::string>{"vellmar-render"});

    ending = runIn({scene, log}, root, copy);
    EXPECT_EQ(ending.status, 0) << ending.output;

    fs::create_directories(module.parent_path());
    std::ofstream(module) << "not a shared object\n";
    ending = runIn({withClip, log}, root, copy);
    EXPECT_EQ(ending.status, 1) << ending.output;
    EXPECT_NE(ending.output.find("--video " + clip + ": cannot load the clip encoder: " + module.string()),
              std::string::npos)
        << ending.output;
}

// PNG frames that stop fitting, with and without a clip beside them: the first frame that cannot
// be written whole ends the render with one line naming it and the system's reason and a non-zero
// status; the frames before it stay as they were written, and nothing cut or hidden is left, nor
// any clip.
class FullDisk : public RenderVideo {
protected:
    static constexpr int frames = 4;

    // The sizes of the PNG files of frames 1 to 4, as a render with room for them all writes them.
    static void SetUpTestSuite()
    {
        RenderVideo::SetUpTestSuite();
        const fs::path reference = root / "fits";
        ASSERT_EQ(run({"--frames", std::to_string(frames), "--size", clipSize, "--output", reference.string()}).status,
                  0);
        for (int frame = 1; frame <= frames; ++frame)
            sizes.push_back(fs::file_size(reference / frameName(frame)));
        // The water gathers detail from frame to frame, so each PNG is larger than the one before.
        ASSERT_LT(sizes[0], sizes[1]);
        ASSERT_LT(sizes[1], sizes[2]);
    }

    static std::string frameName(int frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.png", frame);
        return name;
    }

    // Renders into directory (and a clip into clips, when given) with at most limit bytes a file.
    static Ending render(const fs::path& directory, const std::optional<fs::path>& clips, rlim_t limit)
    {
        std::vector<std::string> arguments{"--frames", std::to_string(frames), "--size", clipSize, "--output",
                                           directory.string()};
        if (clips)
            arguments.insert(arguments.end(), {"--video", (*clips / "water.mp4").string()});
        return runIn({arguments, root / "full.txt", limit}, root / "maps");
    }

    // The run stopped at failedFrame for reason, with the frames before it whole.
    static void expectStoppedAt(const Ending& ending, const fs::path& directory, int failedFrame, const char* reason)
    {
        EXPECT_EQ(ending.status, 1) << ending.output;
        EXPECT_NE(ending.output.find("vellmar-render: cannot write " + (directory / frameName(failedFrame)).string()
                                     + ": " + reason + "\n"),
                  std::string::npos)
            << ending.output;
        EXPECT_EQ(ending.output.find("PNG file"), std::string::npos) << "no report of success: " << ending.output;
        std::vector<std::string> kept;
        for (int frame = 1; frame < failedFrame; ++frame) {
            kept.push_back(frameName(frame));
            EXPECT_EQ(fileBytes(directory / frameName(frame)), fileBytes(root / "fits" / frameName(frame)));
        }
        EXPECT_EQ(fileNames(directory), kept);
    }

    static inline std::vector<std::uintmax_t> sizes;
};

TEST_F(FullDisk, UnderAFileSizeLimit)
{
    for (const bool withClip : {false, true}) {
        SCOPED_TRACE(withClip ? "with a clip" : "PNG frames alone");
        const fs::path directory = root / (withClip ? "limited-beside" : "limited");
        const fs::path clips = root / "limited-clips";
        fs::create_directories(clips);
        // Frames 1 and 2 fit, frame 3 does not.
        const Ending ending = render(directory, withClip ? std::optional(clips) : std::nullopt, rlim_t(sizes[1]));
        expectStoppedAt(ending, directory, 3, "File too large");
        EXPECT_TRUE(fileNames(clips).empty()) << "left behind: " << fileNames(clips).front();
    }
}

// Root may mount a small file system for the frames, in a mount namespace of this test's own
// that ends with it; elsewhere (no root, or a container that forbids mounting) there is no full
// disk to be had, and the file size limit above stands for it.
TEST_F(FullDisk, OnASmallFileSystem)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
    constexpr std::uintmax_t page = 4096;
    for (const bool withClip : {false, true}) {
        SCOPED_TRACE(withClip ? "with a clip" : "PNG frames alone");
        const fs::path disk = root / (withClip ? "small-beside" : "small");
        fs::create_directories(disk);
        // Room for frame 1 and half of frame 2, in whole pages; the clip goes elsewhere.
        const std::string size = "size=" + std::to_string((sizes[0] + sizes[1] / 2) / page * page + page);
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, size.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        const fs::path clips = root / "small-clips";
        fs::create_directories(clips);
        const Ending ending = render(disk, withClip ? std::optional(clips) : std::nullopt, RLIM_INFINITY);
        expectStoppedAt(ending, disk, 2, "No space left on device");
        EXPECT_TRUE(fileNames(clips).empty()) << "left behind: " << fileNames(clips).front();
        umount2(disk.c_str(), MNT_DETACH);
    }
}

// SIGINT, SIGTERM or SIGHUP (the terminal closed) in the middle of a long render: the process
// stops, removes the unfinished clip and its hidden file, and ends by the same signal, as an
// interrupted program does.
TEST_F(RenderVideo, ASignalLeavesNoClip)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path destination = root / ("stopped-" + std::to_string(signal));
        fs::create_directories(destination);
        const fs::path log = root / "stopped.txt";
        ChildProcess child;
        ASSERT_TRUE(launch(
            child, {{"--frames", "99999", "--size", clipSize, "--video", (destination / "water.mp4").string()}, log},
            root / "maps"))
            << child.failure();
        // Wait until frames are being encoded: the temporary file in its hidden private folder
        // holds some of them.
        constexpr auto patience = std::chrono::seconds(120); // a bound for a stuck run, not a measure
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        bool encoding = false;
        while (!encoding && std::chrono::steady_clock::now() < giveUp) {
            for (const std::string& name : fileNames(destination)) {
                std::error_code missing;
                const std::uintmax_t size = fs::file_size(destination / name / "water.mp4", missing);
                encoding = encoding || (name.starts_with(".water.mp4.") && !missing && size > 20000);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(encoding) << "the clip was never being written";
        child.signal(signal);
        const Ending ending = vellmar::support::waitForProgram(child, log);
        EXPECT_EQ(ending.signal, signal) << ending.output;
        EXPECT_NE(ending.output.find("no clip written"), std::string::npos) << ending.output;
        EXPECT_TRUE(fileNames(destination).empty()) << "left behind: " << fileNames(destination).front();
    }
}

// The clip module through its one interface and factory, as vellmar-render loads it: a stop noted
// by the time the clip is finished (a signal that lands while the encoder drains, the trailer is
// written or an .mp4's index is moved) makes the finish give up, and nothing is at the
// destination, hidden or not.
TEST_F(RenderVideo, AStopBeforeTheRenameLeavesNoClip)
{
    constexpr int frames = 20;
    for (const char* extension : {".mp4", ".webm", ".webp"}) {
        for (const bool threaded : {true, false}) {
            SCOPED_TRACE(std::string(extension) + (threaded ? " on the encoder thread" : " in the loop"));
            const fs::path directory = root / (std::string("stop-at-finish") + extension + (threaded ? "-t" : "-l"));
            fs::create_directories(directory);
            const fs::path clip = directory / (std::string("water") + extension);
            std::string error;
            const std::unique_ptr<vellmar::ClipEncoder> encoder =
                vellmar::loadClipEncoder(VELLMAR_CLIP_MODULE, clip, error);
            ASSERT_TRUE(encoder) << error;
            std::atomic<int> stop{0};
            ASSERT_TRUE(encoder->start(clip, clipWidth, clipHeight, 30, threaded, stop)) << encoder->failure();
            for (int frame = 0; frame < frames; ++frame) {
                std::uint8_t* pixels = encoder->acquire();
                ASSERT_NE(pixels, nullptr) << encoder->failure();
                for (std::size_t i = 0; i < std::size_t(clipWidth) * clipHeight * 4; ++i)
                    pixels[i] = std::uint8_t(i * 7 + std::size_t(frame) * 13);
                encoder->submit();
            }
            stop = SIGTERM;
            EXPECT_FALSE(encoder->finish());
            EXPECT_EQ(encoder->failure(), "stopped");
            EXPECT_TRUE(fileNames(directory).empty()) << "left behind: " << fileNames(directory).front();
        }
    }
}

// A clip whose file cannot grow (the file size limit of the process, so every write past it fails
// as on a full disk) stops the render when the muxer first writes out what it holds, long before
// the last frame, and leaves nothing at the destination, for each kind.
TEST_F(RenderVideo, AFailingWriteLeavesNoClip)
{
    constexpr rlim_t limit = 16 * 1024; // bytes: a small part of any of these clips
    for (const char* extension : {".mp4", ".webm", ".webp"}) {
        SCOPED_TRACE(extension);
        const fs::path destination = root / (std::string("full") + extension);
        fs::create_directories(destination);
        const fs::path log = root / "full.txt";
        const Ending ending = runIn({{"--frames", "900", "--size", clipSize, "--drag", "1-900:20,20", "--video",
                                      (destination / (std::string("water") + extension)).string()},
                                     log,
                                     limit},
                                    root / "maps");
        EXPECT_EQ(ending.status, 1) << ending.output;
        EXPECT_NE(ending.output.find("cannot write the clip " + (destination / (std::string("water") + extension)).string()
                                     + ": File too large"),
                  std::string::npos)
            << ending.output;
        EXPECT_EQ(ending.output.find("frames per second"), std::string::npos) << "stopped before the end";
        EXPECT_TRUE(fileNames(destination).empty()) << "left behind: " << fileNames(destination).front();
    }
}

} // namespace
