// vellmar-render (offscreen, DISPLAY unset), the demo (in its own Xvfb, from start to ESC) and
// vellmar-saver (in a window of the test's, to a signal and to the window's end) under valgrind's memcheck, on Mesa's softpipe, which keeps the emulated GL fast enough. Any
// invalid read, write or jump, and any definite or indirect leak that the committed suppressions
// (system libraries only) do not explain, makes valgrind end the program with a status of its
// own; the test then shows valgrind's report.
#include "harness/badImageFiles.h"
#include "harness/demoSession.h"
#include "harness/mapFiles.h"
#include "harness/processChecks.h"
#include "harness/testWindows.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vellmar::x11;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string program = VELLMAR_PROGRAM;
const std::string renderTool = VELLMAR_RENDER_TOOL;
const std::string saverProgram = VELLMAR_SAVER;

// Everything is many times slower under memcheck; these only bound a hang.
constexpr auto renderTimeout = std::chrono::milliseconds(600s);
constexpr auto startTimeout = std::chrono::milliseconds(300s);
constexpr auto frameTimeout = std::chrono::milliseconds(120s);
constexpr auto exitTimeout = std::chrono::milliseconds(300s);
constexpr int errorStatus = 99; // valgrind's status when it found an error: none of ours uses it
constexpr int leftButton = 1;
constexpr int rightButton = 3;

const std::string softpipe = "GALLIUM_DRIVER=softpipe";

// Leaks count as errors unless the program is known to end without releasing what it holds.
enum class Leaks { checked, notChecked };

std::vector<std::string> underMemcheck(const fs::path& log, std::vector<std::string> command,
                                       Leaks leaks = Leaks::checked)
{
    const bool checked = leaks == Leaks::checked;
    std::vector<std::string> wrapped{VELLMAR_VALGRIND,
                                     "--tool=memcheck",
                                     "--error-exitcode=" + std::to_string(errorStatus),
                                     checked ? "--leak-check=full" : "--leak-check=no",
                                     "--show-leak-kinds=definite,indirect",
                                     checked ? "--errors-for-leak-kinds=definite,indirect" : "--errors-for-leak-kinds=none",
                                     // Mesa unloads its driver at exit; its frames keep their names.
                                     "--keep-debuginfo=yes",
                                     "--num-callers=40",
                                     std::string("--suppressions=") + VELLMAR_SUPPRESSIONS,
                                     "--log-file=" + log.string()};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The verdict from valgrind's status and its report: a clean run ends as the program did (with
// status), with no error counted and no definite or indirect leak left unsuppressed.
void expectClean(const std::optional<Termination>& termination, const fs::path& log, const std::string& output,
                 int status = 0)
{
    ASSERT_TRUE(termination) << "still running; output:\n" << output;
    const std::string report = fileText(log);
    EXPECT_TRUE(termination->exited && termination->status == status)
        << describe(*termination) << "\nvalgrind:\n" << report << "\noutput:\n" << output;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    for (const char* kind : {"definitely lost: ", "indirectly lost: "}) {
        const std::size_t at = report.find(kind);
        if (at != std::string::npos) {
            EXPECT_EQ(report.compare(at, std::string(kind).size() + 2, std::string(kind) + "0 "), 0) << report;
        }
    }
}

class Memcheck : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vellmar-memcheck-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary directory";
        directory = pattern;
        ASSERT_TRUE(writeMapFiles(directory));
    }

    void TearDown() override
    {
        if (!directory.empty())
            fs::remove_all(directory);
    }

    fs::path directory;
};

struct RenderCase {
    const char* name;
    std::vector<std::string> arguments; // after those naming the maps; OUTPUT: the test's own
    const char* brokenFloor;            // a row of the broken-image table in place of map1.dat
    int status;                         // the program's own
    const char* said;                   // a part of its output
};

void PrintTo(const RenderCase& test, std::ostream* stream)
{
    *stream << test.name;
}

class MemcheckRender : public Memcheck, public testing::WithParamInterface<RenderCase> {};

// Few, small frames: every path of a frame, not many of them, is what memcheck needs.
TEST_P(MemcheckRender, RendersWithoutErrorsOrLeaks)
{
    const RenderCase& test = GetParam();
    if (test.brokenFloor != nullptr) {
        const auto& floors = badFloors();
        const auto floor = std::find_if(floors.begin(), floors.end(),
                                        [&](const BadFloor& row) { return std::string(row.name) == test.brokenFloor; });
        ASSERT_NE(floor, floors.end()) << test.brokenFloor;
        fs::remove(directory / "map1.dat");
        ASSERT_TRUE(floor->make(directory / "map1.dat", floorImage));
    }
    std::vector<std::string> command{renderTool, "--maps", directory.string()};
    for (const std::string& argument : test.arguments)
        command.push_back(argument == "OUTPUT" ? (directory / "frames").string() : argument);
    const fs::path log = directory / "memcheck.log";
    command = underMemcheck(log, command);

    DemoProcess run;
    ASSERT_TRUE(run.start({command.front(), {command.begin() + 1, command.end()}, {"DISPLAY", softpipe},
                           directory.string()}))
        << run.failure();
    const auto termination = run.waitForExit(renderTimeout);
    ASSERT_NO_FATAL_FAILURE(expectClean(termination, log, run.output() + run.errorOutput(), test.status));
    EXPECT_NE((run.output() + run.errorOutput()).find(test.said), std::string::npos) << run.output() << run.errorOutput();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MemcheckRender,
    testing::Values(RenderCase{"OnePassDenseMesh", {"--frames", "5", "--size", "320x240"}, nullptr, 0,
                                 "frames of 320x240"},
                      RenderCase{"TwoPassesSparseMeshDragSpinAndSaving",
                                 {"--frames", "5", "--size", "320x240", "--passes", "2", "--level", "0", "--drag",
                                  "2-4:160,120", "--spin", "3", "--output", "OUTPUT", "--every", "2"},
                                 nullptr, 0, "frames of 320x240"},
                      RenderCase{"CoarseMeshOverAFloorThatFailsToRead",
                                 {"--frames", "3", "--size", "320x240", "--level", "1", "--draw-broken-maps"},
                                 "NotDeflate", 0, "frames of 320x240"},
                      // Refused after the read, with everything it had made released.
                      RenderCase{"RefusesAFloorThatFailsToRead",
                                 {"--frames", "3", "--size", "320x240", "--output", "OUTPUT"}, "NotDeflate", 1,
                                 "map1.dat cannot be read: invalid block type"}),
    [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

// From start to ESC: the report, the surface, frames, both drags, the reset key and the ending
// that deletes the surface and destroys the window.
TEST_F(Memcheck, DemoFromStartToEscape)
{
    DemoSession session;
    ASSERT_TRUE(session.startServer(640, 480)) << session.failure();
    const fs::path log = directory / "memcheck.log";
    ASSERT_TRUE(session.startDemo(underMemcheck(log, {program, "window"}), program, {softpipe}, directory.string(),
                                  startTimeout))
        << session.failure() << "\nvalgrind:\n" << fileText(log);
    const auto first = session.waitUntilDrawn(startTimeout);
    ASSERT_TRUE(first) << session.failure();
    const auto second = session.nextFrame(*first, frameTimeout);
    ASSERT_TRUE(second) << session.failure();

    const int x = second->width / 2;
    const int y = second->height / 2;
    for (const int button : {leftButton, rightButton}) {
        ASSERT_TRUE(session.drag(button, x, y, x + 20, y + 10)) << session.failure();
        ASSERT_TRUE(session.nextFrame(session.grab(), frameTimeout)) << session.failure();
    }
    ASSERT_TRUE(session.pointAt(x, y)) << session.failure();
    ASSERT_TRUE(session.input().key("S"));
    ASSERT_TRUE(session.nextFrame(session.grab(), frameTimeout)) << session.failure();

    const auto termination = session.quitWithEscape(exitTimeout);
    ASSERT_NO_FATAL_FAILURE(
        expectClean(termination, log, session.demo().output() + session.demo().errorOutput()));
}

// The saver's whole life twice: frames with the readout, a resize, then SIGTERM; and frames until
// its window is destroyed under it. A window destroyed in the middle of a frame ends the saver
// from its X error handler, at once and without releasing anything (the GL driver cannot go on
// safely): there, only invalid accesses count.
TEST_F(Memcheck, SaverToASignalAndToTheEndOfItsWindow)
{
    constexpr Colour background{255, 0, 255};
    XServer server;
    ASSERT_TRUE(server.start(640, 480)) << server.failure();
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "window destroyed");
        const WindowId window = createTestWindow(server, 320, 240, background);
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        const fs::path log = directory / "memcheck.log";
        const std::vector<std::string> command = underMemcheck(log, {saverProgram, "-window-id", id, "-fps"},
                                                               bySignal ? Leaks::checked : Leaks::notChecked);
        DemoProcess saver;
        ASSERT_TRUE(saver.start({command.front(), {command.begin() + 1, command.end()},
                                 {softpipe, "DISPLAY=" + server.displayName(), "XSCREENSAVER_WINDOW"}, directory.string()}))
            << saver.failure();
        // Drawn once none of the window's own colour is left.
        const auto drawn = [&](const Picture& picture) {
            return !picture.empty() && std::none_of(picture.pixels.begin(), picture.pixels.end(), [&](const Colour& c) {
                return c.red == background.red && c.green == background.green && c.blue == background.blue;
            });
        };
        Picture first;
        ASSERT_TRUE(eventually(
            [&] {
                first = grabWindow(server, window);
                return drawn(first);
            },
            startTimeout))
            << "never drawn; valgrind:\n" << fileText(log);
        if (bySignal) {
            resizeTestWindow(server, window, 400, 300); // the new part shows the window's colour until drawn
            ASSERT_TRUE(eventually([&] { return drawn(grabWindow(server, window)); }, frameTimeout))
                << "not drawn after the resize";
            ASSERT_EQ(kill(saver.id(), SIGTERM), 0);
        } else {
            ASSERT_TRUE(eventually([&] { return !samePixels(grabWindow(server, window), first); }, frameTimeout));
            destroyTestWindow(server, window);
        }
        ASSERT_NO_FATAL_FAILURE(expectClean(saver.waitForExit(exitTimeout), log, saver.output() + saver.errorOutput()));
        if (bySignal)
            destroyTestWindow(server, window);
    }
}

} // namespace
