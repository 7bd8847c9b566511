// Running an installed tree's programs, and what each must do from there.
#include "install/installedPrograms.h"

#include "harness/demoProcess.h"
#include "harness/demoSession.h"
#include "support/renderedFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>
#include <thread>

namespace vellmar::install {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The demo check hands this limit to the start and again to the wait for drawing, so the two
// together may take 120 seconds before demoEnd begins to count.
constexpr auto demoStart = std::chrono::milliseconds(60s); // the demo holds its report five seconds
constexpr auto demoEnd = std::chrono::milliseconds(20s);
constexpr auto saverWarmUp = 2s;                           // long enough to have drawn some frames
constexpr auto saverEnd = std::chrono::milliseconds(5s);
const std::string clipSize = "96x64";

} // namespace

// The command must hold at least the program, since front() on an empty vector is undefined. A
// failure to start and a timeout both come back in the result rather than as a test failure, so
// callers check succeeded() or the fields themselves.
CommandRun runCommand(const std::vector<std::string>& command, const fs::path& workingDirectory,
                      const std::vector<std::string>& environment, std::chrono::seconds timeout)
{
    CommandRun run;
    x11::DemoProcess process;
    const std::string& name = command.front();
    const std::string program = name.find('/') == std::string::npos ? vellmar::support::programOnPath(name) : name;
    // The program's name is split off and the rest become its arguments, each passed as its own
    // string: a path with a blank in it stays one argument.
    run.started =
        process.start({program, {command.begin() + 1, command.end()}, environment, workingDirectory.string()});
    if (!run.started) {
        run.errors = process.failure();
        return run;
    }
    // No value means the timeout passed. The process is then killed and run.end keeps its default,
    // but whatever it had written is still collected below for the failure message.
    const auto end = process.waitForExit(timeout);
    if (end)
        run.end = *end;
    else
        process.kill();
    run.output = process.output();
    run.errors = process.errorOutput();
    return run;
}

std::string gunzipped(const fs::path& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    std::string text;
    char buffer[4096];
    int count = 0;
    // gzread gives the number of bytes unpacked, 0 at the end and a negative number on an error. A
    // text of 10000 bytes arrives as 4096, 4096 and 1808; appending by count matters because the
    // buffer has no terminating zero.
    while ((count = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(count));
    gzclose(file);
    // An error partway drops the text read so far, so a caller never searches half a page.
    return count < 0 ? std::string() : text;
}

// The output names are fixed, and the check without clips uses the same ones, so each call needs a
// scratch folder of its own.
void expectRenderMakesAClip(const InstalledTree& tree, const fs::path& scratch)
{
    const fs::path frames = scratch / "frames";
    const fs::path clip = scratch / "water.mp4";
    const CommandRun run = runCommand({tree.program("vellmar-render").string(), "--frames", "3", "--size", clipSize,
                                       "--output", frames.string(), "--video", clip.string()},
                                      scratch);
    EXPECT_TRUE(run.succeeded()) << vellmar::support::describe(run.end) << "\n" << run.output << run.errors;
    // The newline closes the match: a folder that merely begins with the tree's data path would
    // not pass.
    EXPECT_NE(run.output.find("Maps: map1.dat and map2.dat from " + tree.data().string() + "\n"), std::string::npos)
        << run.output;
    EXPECT_GT(vellmar::support::fileBytes(clip).size(), 0u) << clip;
    // The whole list is compared, so an extra file fails as surely as a missing frame.
    EXPECT_EQ(vellmar::support::fileNames(frames),
              (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png"}));
}

void expectRenderMakesFramesWithoutClips(const InstalledTree& tree, const fs::path& scratch)
{
    const fs::path frames = scratch / "frames";
    const fs::path clip = scratch / "water.mp4";
    const std::string render = tree.program("vellmar-render").string();
    CommandRun run = runCommand({render, "--frames", "3", "--size", clipSize, "--output", frames.string()}, scratch);
    EXPECT_TRUE(run.succeeded()) << vellmar::support::describe(run.end) << "\n" << run.output << run.errors;
    EXPECT_EQ(vellmar::support::fileNames(frames),
              (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png"}));
    run = runCommand({render, "--frames", "3", "--size", clipSize, "--video", clip.string()}, scratch);
    // Status 1 is asked for exactly, as a crash or a timeout would also be "not succeeded" without
    // being a refusal.
    EXPECT_TRUE(run.started && run.end.exited && run.end.status == 1) << vellmar::support::describe(run.end);
    EXPECT_NE(run.errors.find("Debian's vellmar-clips package brings it"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(clip));
}

void expectMapsGenerateTheInstalledOnes(const InstalledTree& tree, const fs::path& scratch)
{
    const fs::path made = scratch / "made maps";
    const CommandRun run = runCommand({tree.program("vellmar-maps").string(), "generate", made.string()}, scratch);
    EXPECT_TRUE(run.succeeded()) << vellmar::support::describe(run.end) << "\n" << run.errors;
    for (const char* name : {"map1.dat", "map2.dat"}) {
        const std::string installed = vellmar::support::fileBytes(tree.data() / name);
        // Without this, two empty files would compare equal and pass.
        EXPECT_FALSE(installed.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps the maps' raw bytes out of the failure message, where
        // EXPECT_EQ would print them.
        EXPECT_TRUE(vellmar::support::fileBytes(made / name) == installed) << name;
    }
}

void expectDemoDrawsTheWater(const InstalledTree& tree)
{
    x11::DemoSession session;
    // A failed ASSERT returns from this function only, which is enough here: each later step needs
    // the server and the demo.
    ASSERT_TRUE(session.startServer(640, 480)) << session.failure();
    const std::string program = tree.program("vellmar").string();
    ASSERT_TRUE(session.startDemo({program, "window"}, program, {}, tree.data().string(), demoStart))
        << session.failure() << "\n" << session.demo().output() << session.demo().errorOutput();
    EXPECT_TRUE(session.waitUntilDrawn(demoStart)) << session.failure();
    // The output is taken before ESC is sent, so it covers the demo's start up to the drawing.
    const std::string output = session.demo().output();
    EXPECT_EQ(output.find("error opening tex file"), std::string::npos) << output;
    EXPECT_EQ(output.find("read error"), std::string::npos) << output;
    const auto end = session.quitWithEscape(demoEnd);
    ASSERT_TRUE(end) << session.failure();
    EXPECT_TRUE(end->exited && end->status == 0) << vellmar::support::describe(*end) << "\n" << session.demo().errorOutput();
}

#ifdef VELLMAR_SAVER_DESTINATION
void expectSaverRuns(const InstalledTree& tree)
{
    // Declared before the process, the server is destroyed after it and outlasts its client.
    x11::XServer server;
    ASSERT_TRUE(server.start(640, 480)) << server.failure();
    const fs::path saver = tree.prefix / VELLMAR_SAVER_DESTINATION / "vellmar-saver";
    x11::DemoProcess process;
    ASSERT_TRUE(process.start({saver.string(), {}, {"DISPLAY=" + server.displayName(), "XSCREENSAVER_WINDOW"}, {}}))
        << process.failure();
    std::this_thread::sleep_for(saverWarmUp);
    // A saver that had already ended by itself with 0 would otherwise pass the last check without
    // SIGTERM having been tested.
    ASSERT_TRUE(process.running()) << process.errorOutput();
    ::kill(process.id(), SIGTERM);
    const auto end = process.waitForExit(saverEnd);
    ASSERT_TRUE(end) << "still running after SIGTERM";
    // SIGTERM's default action would end the process by signal; an exit with 0 shows that the
    // saver handles it and leaves in order.
    EXPECT_TRUE(end->exited && end->status == 0) << vellmar::support::describe(*end) << "\n" << process.errorOutput();
}
#endif

} // namespace vellmar::install
