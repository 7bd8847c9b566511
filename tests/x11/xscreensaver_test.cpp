// Debian's own xscreensaver running vellmar-saver, as a user who picked it in the settings:
// activated, it shows the water over the whole screen; deactivated, the saver ends and the
// desktop comes back. xscreensaver launches no programs as root, so when the test runs as
// root, the X server, xscreensaver and with them the saver run as nobody, from an installation
// laid out in a folder nobody can read, with a home folder of nobody's own.
#include "harness/demoProcess.h"
#include "harness/demoSession.h"
#include "harness/pictureMeasures.h"
#include "harness/processChecks.h"
#include "harness/screenshot.h"
#include "harness/timeouts.h"
#include "harness/xServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace vellmar::x11;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path saverProgram = VELLMAR_SAVER;
const fs::path setupProgram = VELLMAR_SAVER_SETUP;
const fs::path binFolder = VELLMAR_BIN_DESTINATION;
const fs::path buildMaps = VELLMAR_BUILD_DATA_DIR;
const fs::path saverFolder = VELLMAR_SAVER_DESTINATION; // both relative to the prefix
const fs::path dataFolder = VELLMAR_DATA_DESTINATION;

// xscreensaver's own deactivation comes before the saver's end.
constexpr auto endTimeout = std::chrono::milliseconds(30s);
constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
constexpr double mostlyPlane = 0.25; // black beside the plane on a screen of the demo's proportions

// What a user's settings say once they have picked the saver alone, by the README's line with its
// name, without a lock, a fade or a splash screen in the way.
std::string settingsFor(const fs::path& saver)
{
    return "mode: one\n"
           "selected: 0\n"
           "lock: False\n"
           "fade: False\n"
           "unfade: False\n"
           "splash: False\n"
           "timeout: 1:00:00\n"
           "programs: GL: \"Vellmar\" " + saver.string() + " --root \\n\n";
}

// Whether every folder from the root down to path lets others through.
bool othersCanReach(const fs::path& path)
{
    fs::path walked;
    for (const fs::path& part : fs::absolute(path)) {
        walked /= part;
        struct stat status{};
        if (stat(walked.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return false;
    }
    return true;
}

bool publish(const fs::path& path, mode_t mode)
{
    return chmod(path.c_str(), mode) == 0 && (!runningAsRoot() || chown(path.c_str(), nobodyId, nobodyId) == 0);
}

// The process running this very executable file, if one does.
std::optional<pid_t> processRunning(const fs::path& program)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (fs::read_symlink(entry.path() / "exe", ignored) == program)
            return pid_t(std::stoi(name));
    }
    return std::nullopt;
}

class XscreensaverTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!canDropRoot())
            GTEST_SKIP() << "running as root, where xscreensaver launches no programs, and setpriv is missing "
                            "to run it as nobody";
        // A private temporary folder would keep nobody out.
        fs::path base = fs::temp_directory_path();
        if (!othersCanReach(base))
            base = "/tmp";
        std::string pattern = (base / "vellmar-xscreensaver-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary folder in " << base;
        directory = pattern;
        ASSERT_NO_FATAL_FAILURE(layOut());
        // The sanitizer build's saver reads its leak suppressions as nobody too.
        const std::optional<std::string> leakOptions = leakOptionsWithin(directory);
        ASSERT_TRUE(leakOptions) << "cannot copy the leak suppressions into " << directory;
        if (!leakOptions->empty())
            ownEnvironment.push_back("LSAN_OPTIONS=" + *leakOptions);
    }

    void TearDown() override
    {
        if (xscreensaver.running())
            xscreensaver.kill();
        server.stop();
        std::error_code ignored;
        if (!directory.empty())
            fs::remove_all(directory, ignored);
    }

    // An installation under directory/prefix, as cmake --install lays it out, and a home.
    void layOut()
    {
        const fs::path prefix = directory / "prefix";
        saver = prefix / saverFolder / saverProgram.filename();
        const fs::path maps = prefix / dataFolder;
        home = directory / "home";
        for (const fs::path& folder : {saver.parent_path(), maps, home})
            ASSERT_TRUE(fs::create_directories(folder)) << folder;
        fs::copy_file(saverProgram, saver);
        for (const char* map : {"map1.dat", "map2.dat"}) {
            fs::copy_file(buildMaps / map, maps / map);
            ASSERT_TRUE(publish(maps / map, 0644)) << map;
        }
        setup = prefix / binFolder / setupProgram.filename();
        ASSERT_TRUE(fs::create_directories(setup.parent_path()));
        fs::copy_file(setupProgram, setup);
        ASSERT_TRUE(publish(setup, 0755));
        for (fs::path folder = setup.parent_path(); folder != prefix; folder = folder.parent_path())
            ASSERT_TRUE(publish(folder, 0755)) << folder;
        std::ofstream(home / ".xscreensaver") << settingsFor(saver);
        ASSERT_TRUE(publish(home / ".xscreensaver", 0644));
        ASSERT_TRUE(publish(saver, 0755));
        for (fs::path folder = saver.parent_path(); folder != directory.parent_path(); folder = folder.parent_path())
            ASSERT_TRUE(publish(folder, 0755)) << folder;
        for (fs::path folder = maps; folder != prefix; folder = folder.parent_path())
            ASSERT_TRUE(publish(folder, 0755)) << folder;
        ASSERT_TRUE(publish(home, 0755));
    }

    std::vector<std::string> environment() const
    {
        std::vector<std::string> entries = {"DISPLAY=" + server.displayName(), "HOME=" + home.string(),
                                            "XSCREENSAVER_WINDOW"};
        entries.insert(entries.end(), ownEnvironment.begin(), ownEnvironment.end());
        return entries;
    }

    // xscreensaver-command with one option, as the user; true on status 0.
    bool command(const std::string& option)
    {
        std::vector<std::string> arguments = launcherWithoutRoot();
        arguments.push_back(programOnPath("xscreensaver-command"));
        arguments.push_back(option);
        ChildProcess child;
        if (!child.start({arguments, environment(), home.string()}))
            return false;
        const auto termination = child.waitForExit(endTimeout);
        return termination && termination->exited && termination->status == 0;
    }

    // A program as the user, in the home folder; its ending and output.
    std::optional<Termination> runAsUser(const std::vector<std::string>& command, std::string& output)
    {
        std::vector<std::string> arguments = launcherWithoutRoot();
        arguments.insert(arguments.end(), command.begin(), command.end());
        DemoProcess child;
        if (!child.start({arguments.front(), {arguments.begin() + 1, arguments.end()}, environment(), home.string()}))
            return std::nullopt;
        const auto termination = child.waitForExit(endTimeout);
        output = child.output() + child.errorOutput();
        return termination;
    }

    void startXscreensaver()
    {
        ASSERT_TRUE(server.start(screenWidth, screenHeight, {}, launcherWithoutRoot())) << server.failure();
        std::vector<std::string> arguments = launcherWithoutRoot();
        arguments.insert(arguments.end(), {programOnPath("xscreensaver"), "-no-splash", "-verbose"});
        ASSERT_TRUE(xscreensaver.start({arguments.front(), {arguments.begin() + 1, arguments.end()}, environment(),
                                        home.string()}))
            << xscreensaver.failure();
        ASSERT_TRUE(eventually([&] { return command("-version"); }, startTimeout))
            << "xscreensaver never answered:\n" << log();
    }

    std::string log()
    {
        return xscreensaver.output() + xscreensaver.errorOutput();
    }

    fs::path directory;
    fs::path saver;
    fs::path setup;
    fs::path home;
    std::vector<std::string> ownEnvironment; // added to every process the test starts
    XServer server;
    DemoProcess xscreensaver;
};

TEST_F(XscreensaverTest, ShowsTheWaterWhenActivatedAndEndsItWhenDeactivated)
{
    ASSERT_TRUE(server.start(screenWidth, screenHeight, {}, launcherWithoutRoot())) << server.failure();
    std::vector<std::string> arguments = launcherWithoutRoot();
    arguments.insert(arguments.end(), {programOnPath("xscreensaver"), "-no-splash", "-verbose"});
    ASSERT_TRUE(xscreensaver.start({arguments.front(), {arguments.begin() + 1, arguments.end()}, environment(),
                                    home.string()}))
        << xscreensaver.failure();
    ASSERT_TRUE(eventually([&] { return command("-version"); }, startTimeout)) << "xscreensaver never answered:\n" << log();

    ASSERT_TRUE(command("-activate")) << log();
    Picture picture;
    const bool shown = eventually(
        [&] {
            picture = grabRoot(server);
            return weaveWhiteShare(picture) == 0.0 && blackShare(picture) < mostlyPlane;
        },
        startTimeout);
    ASSERT_TRUE(shown) << "no water on the screen; black share " << blackShare(picture) << "\n" << log();
    const std::optional<pid_t> running = processRunning(saver);
    ASSERT_TRUE(running) << "no process runs " << saver;
    EXPECT_TRUE(eventually([&] { return !samePixels(grabRoot(server), picture); }, startTimeout))
        << "the water stands still";

    ASSERT_TRUE(command("-deactivate")) << log();
    EXPECT_TRUE(eventually([&] { return processRunning(saver) != running; }, endTimeout))
        << "the saver still runs after deactivation\n" << log();
    EXPECT_TRUE(eventually([&] { return weaveWhiteShare(grabRoot(server)) > 0.0; }, endTimeout))
        << "the desktop did not come back";
    // The saver's standard error is xscreensaver's: it said nothing there.
    EXPECT_EQ(log().find("vellmar-saver:"), std::string::npos) << log();
}

// A user who has never changed a setting has no ~/.xscreensaver: xscreensaver lists its own
// defaults. The README's steps for that user: vellmar-saver-setup --only, as the user, writes
// the file with those defaults and Vellmar's line, named "Vellmar", as the one screensaver;
// xscreensaver then runs it. Run once more, it renews the line rather than adding another.
TEST_F(XscreensaverTest, SetupCommandListsVellmarForANewUser)
{
    const fs::path settings = home / ".xscreensaver";
    fs::remove(settings);
    std::string output;
    const auto end = runAsUser({setup.string(), "--only"}, output);
    ASSERT_TRUE(end && end->exited && end->status == 0) << output;
    EXPECT_NE(output.find("Added Vellmar to the screensavers of " + settings.string()), std::string::npos) << output;
    std::ifstream file(settings);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string entry = "GL: \"Vellmar\" " + saver.string() + " --root  \\n\n";
    ASSERT_NE(text.find(entry), std::string::npos) << text;
    EXPECT_NE(text.find("maze --root"), std::string::npos) << "xscreensaver's own screensavers stay listed";
    EXPECT_NE(text.find("\nmode:\t\tone\n"), std::string::npos) << text;
    struct stat status{};
    ASSERT_EQ(stat(settings.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "a new settings file is the user's alone";

    const auto again = runAsUser({setup.string(), "--only"}, output);
    ASSERT_TRUE(again && again->exited && again->status == 0) << output;
    std::ifstream renewed(settings);
    const std::string renewedText{std::istreambuf_iterator<char>(renewed), std::istreambuf_iterator<char>()};
    EXPECT_EQ(renewedText, text) << "a second run changes nothing";

    ASSERT_NO_FATAL_FAILURE(startXscreensaver());
    ASSERT_TRUE(command("-activate")) << log();
    EXPECT_TRUE(eventually([&] { return processRunning(saver).has_value(); }, startTimeout))
        << "xscreensaver never ran " << saver << "\n" << log();
    ASSERT_TRUE(command("-deactivate")) << log();
}

} // namespace
