// cmake --install under a prefix whose path holds a blank, the tree then moved elsewhere: every
// program runs from the moved tree with the maps and the clip module it carries, the menu entry
// and the metainfo pass their validators, and the manual pages format cleanly and name every
// option the programs have.
#include "frame/frameClock.h"
#include "install/installedPrograms.h"
#include "support/scratchDirectory.h"
#include "support/renderedFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vellmar::install::InstalledTree;
using vellmar::install::CommandRun;
using vellmar::install::runCommand;

// Under the manual folder; the screensaver's in section 6, as xscreensaver's own.
const std::vector<std::string> manualPages = {
    "man1/vellmar.1.gz", "man1/vellmar-render.1.gz", "man1/vellmar-maps.1.gz",
#ifdef VELLMAR_SAVER_DESTINATION
    "man6/vellmar-saver.6.gz", "man1/vellmar-saver-setup.1.gz",
#endif
};

// The icon's sizes: drawn (16 to 32) and rendered (48 up to the 512 software centres ask for).
constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

std::string fileText(const fs::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The value of KEY= in one group of a desktop entry ("[Desktop Entry]", "[Desktop Action NAME]").
std::string entryValue(const std::string& entry, const std::string& key,
                       const std::string& group = "[Desktop Entry]")
{
    std::istringstream lines(entry);
    bool inGroup = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("["))
            inGroup = line == group;
        else if (inGroup && line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return {};
}

// ctest's fixture installs the tree under place / "first place" and moves it to place / "moved" /
// "tree" (tests/install/prepareInstalledTree.cmake).
class InstalledTreeTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::is_directory(moved)) << "ctest prepares the installed tree"; }

    const fs::path place = VELLMAR_TREE_PLACE;
    const fs::path installed = place / "first place"; // where cmake --install put it: the menu entry names it
    const fs::path moved = place / "moved" / "tree";  // where the tree lies now
    vellmar::support::TemporaryDirectory scratchFolder{"vellmar-installed"}; // the test's own, with no maps in it
    const fs::path& scratch = scratchFolder.path();
    InstalledTree tree() const { return {moved}; }
};

TEST_F(InstalledTreeTest, HoldsEveryFile)
{
    std::vector<fs::path> files = {
        tree().program("vellmar"), tree().program("vellmar-render"), tree().program("vellmar-maps"),
        moved / VELLMAR_MODULE_DESTINATION / "vellmar-clips.so", tree().data() / "map1.dat",
        tree().data() / "map2.dat", tree().share() / "applications" / VELLMAR_APP_ID ".desktop",
        tree().share() / "metainfo" / VELLMAR_APP_ID ".metainfo.xml", moved / VELLMAR_DOC_DESTINATION / "copyright",
        moved / VELLMAR_DOC_DESTINATION / "changelog.gz"};
    for (const int size : iconSizes) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        files.push_back(tree().share() / "icons" / "hicolor" / square / "apps" / "vellmar.png");
    }
    files.push_back(tree().share() / "icons" / "hicolor" / "scalable" / "apps" / "vellmar.svg");
    for (const std::string& page : manualPages)
        files.push_back(moved / VELLMAR_MAN_DESTINATION / page);
#ifdef VELLMAR_SAVER_DESTINATION
    files.push_back(moved / VELLMAR_SAVER_DESTINATION / "vellmar-saver");
    files.push_back(tree().program("vellmar-saver-setup"));
    files.push_back(tree().share() / "xscreensaver" / "config" / "vellmar-saver.xml");
    files.push_back(tree().share() / "applications" / "screensavers" / "vellmar-saver.desktop");
#endif
    for (const fs::path& file : files)
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
}

// The icons are the sizes their folders say.
TEST_F(InstalledTreeTest, IconsAreTheSizeTheirFoldersName)
{
    const std::string svg = fileText(tree().share() / "icons" / "hicolor" / "scalable" / "apps" / "vellmar.svg");
    EXPECT_TRUE(svg.starts_with("<?xml") && svg.find("<svg ") != std::string::npos) << svg;
    for (const int size : iconSizes) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const auto icon = vellmar::support::readPng(tree().share() / "icons" / "hicolor" / square / "apps" / "vellmar.png");
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
    }
}

TEST_F(InstalledTreeTest, RenderMakesAClipWithTheMovedMaps)
{
    vellmar::install::expectRenderMakesAClip(tree(), scratch);
}

TEST_F(InstalledTreeTest, MapsGenerateTheInstalledOnes)
{
    vellmar::install::expectMapsGenerateTheInstalledOnes(tree(), scratch);
}

TEST_F(InstalledTreeTest, DemoDrawsTheWaterFromTheMapsFolder)
{
    vellmar::install::expectDemoDrawsTheWater(tree());
}

#ifdef VELLMAR_SAVER_DESTINATION
TEST_F(InstalledTreeTest, SaverRuns)
{
    vellmar::install::expectSaverRuns(tree());
}
#endif

// The entry is written for the prefix installed to: it starts that demo, quoted for the blank in
// its path, in that maps folder; in a window, since a menu gives the console report nowhere to
// go and fullscreen would show a black screen while the report is held, with fullscreen as the
// entry's action.
TEST_F(InstalledTreeTest, MenuEntryStartsTheInstalledDemoInItsMapsFolder)
{
    const fs::path entry = tree().share() / "applications" / VELLMAR_APP_ID ".desktop";
    const CommandRun validated = runCommand({"desktop-file-validate", entry.string()}, scratch);
    EXPECT_TRUE(validated.succeeded()) << validated.output << validated.errors;
    EXPECT_EQ(validated.output + validated.errors, "") << "no hint either";

    const std::string text = fileText(entry);
    const fs::path demo = installed / VELLMAR_BIN_DESTINATION / "vellmar";
    const std::string quotedDemo = std::string(1, '"').append(demo.string()).append(1, '"');
    EXPECT_EQ(entryValue(text, "Exec"), quotedDemo + " window");
    EXPECT_EQ(entryValue(text, "Actions"), "fullscreen;");
    EXPECT_EQ(entryValue(text, "Exec", "[Desktop Action fullscreen]"), quotedDemo);
    EXPECT_EQ(entryValue(text, "TryExec"), demo.string());
    EXPECT_EQ(entryValue(text, "Path"), (installed / VELLMAR_DATA_DESTINATION).string());
    EXPECT_EQ(entryValue(text, "Icon"), "vellmar");
    // The class the demo gives its window, so that taskbars tie the window to this entry.
    EXPECT_EQ(entryValue(text, "StartupWMClass"), "vellmar");
}

#ifdef VELLMAR_SAVER_DESTINATION
// MATE's screensaver lists the entries in applications/screensavers: this one starts the
// installed saver on the window the daemon gives it.
TEST_F(InstalledTreeTest, ScreensaverEntryStartsTheInstalledSaver)
{
    const fs::path entry = tree().share() / "applications" / "screensavers" / "vellmar-saver.desktop";
    const CommandRun validated = runCommand({"desktop-file-validate", entry.string()}, scratch);
    EXPECT_TRUE(validated.succeeded()) << validated.output << validated.errors;
    const std::string said = validated.output + validated.errors;
    EXPECT_EQ(said.find("error"), std::string::npos) << said;
    EXPECT_EQ(said.find("warning"), std::string::npos) << said;
    const std::string text = fileText(entry);
    const fs::path saver = installed / VELLMAR_SAVER_DESTINATION / "vellmar-saver";
    const std::string quotedSaver = std::string(1, '"').append(saver.string()).append(1, '"');
    EXPECT_EQ(entryValue(text, "Exec"), quotedSaver + " -root");
    EXPECT_EQ(entryValue(text, "Name"), "Vellmar");
    EXPECT_EQ(entryValue(text, "Categories"), "Screensaver;");
}
#endif

// Every program but the demo, whose arguments all keep its window, says its version.
TEST_F(InstalledTreeTest, ProgramsSayTheirVersion)
{
    std::vector<fs::path> programs = {tree().program("vellmar-render"), tree().program("vellmar-maps")};
#ifdef VELLMAR_SAVER_DESTINATION
    programs.push_back(moved / VELLMAR_SAVER_DESTINATION / "vellmar-saver");
    programs.push_back(tree().program("vellmar-saver-setup"));
#endif
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program);
        const CommandRun run = runCommand({program.string(), "--version"}, scratch);
        EXPECT_TRUE(run.succeeded()) << run.errors;
        EXPECT_EQ(run.output, program.filename().string() + " " VELLMAR_VERSION "\n");
        const CommandRun help = runCommand({program.string(), "--help"}, scratch);
        EXPECT_NE(help.output.find("-version"), std::string::npos) << help.output;
    }
}

// --no-net: the homepage and the screenshot's address are placeholders until the project has a
// web home (data/CMakeLists.txt's VELLMAR_HOMEPAGE), which a check over the network finds
// missing; everything else in the metainfo is checked.
TEST_F(InstalledTreeTest, MetainfoPassesAppstreamValidation)
{
    const CommandRun validated = runCommand({"appstreamcli", "validate-tree", "--no-net", moved.string()}, scratch);
    EXPECT_TRUE(validated.succeeded()) << validated.output << validated.errors;
    const std::string metainfo = fileText(tree().share() / "metainfo" / VELLMAR_APP_ID ".metainfo.xml");
    EXPECT_NE(metainfo.find("<project_license>MIT</project_license>"), std::string::npos);
    EXPECT_NE(metainfo.find("<release version=\"" VELLMAR_VERSION "\""), std::string::npos);
    EXPECT_NE(metainfo.find("<screenshot type=\"default\">"), std::string::npos);
}

// groff reads every page without a warning. A page names its files relative to the installation,
// with the package's /usr as the example, never the prefix the build was configured with: the
// tree is installed under another prefix and moved, and its pages must still hold.
TEST_F(InstalledTreeTest, ManualPagesFormatWithoutWarnings)
{
    for (const std::string& page : manualPages) {
        SCOPED_TRACE(page);
        const fs::path path = moved / VELLMAR_MAN_DESTINATION / page;
        const CommandRun formatted = runCommand({"man", "--warnings", "-E", "UTF-8", "-l", path.string()}, scratch,
                                                {"MANWIDTH=80", "MAN_KEEP_FORMATTING", "MANPAGER", "PAGER"});
        EXPECT_TRUE(formatted.succeeded()) << formatted.errors;
        EXPECT_EQ(formatted.errors, "");
        EXPECT_NE(formatted.output.find("EXIT STATUS"), std::string::npos) << formatted.output;
        EXPECT_NE(formatted.output.find("EXAMPLES"), std::string::npos);
        EXPECT_NE(formatted.output.find("FILES"), std::string::npos);
        EXPECT_EQ(formatted.output.find("/usr/local"), std::string::npos) << formatted.output;
    }
}

// The tools' pages are made from their --help: every option the installed tool names is there.
TEST_F(InstalledTreeTest, ToolManualPagesNameEveryOption)
{
    struct Case {
        fs::path program;
        const char* helpOption;
        const char* page; // under the manual folder
    };
    const Case cases[] = {
        {tree().program("vellmar-render"), "--help", "man1/vellmar-render.1.gz"},
        {tree().program("vellmar-maps"), "--help-all", "man1/vellmar-maps.1.gz"},
#ifdef VELLMAR_SAVER_DESTINATION
        {moved / VELLMAR_SAVER_DESTINATION / "vellmar-saver", "--help", "man6/vellmar-saver.6.gz"},
        {tree().program("vellmar-saver-setup"), "--help", "man1/vellmar-saver-setup.1.gz"},
#endif
    };
    const std::regex option("(^|[ ,])(--?[a-z][a-z-]*)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const CommandRun help = runCommand({c.program.string(), c.helpOption}, scratch);
        ASSERT_TRUE(help.succeeded());
        std::string page = vellmar::install::gunzipped(moved / VELLMAR_MAN_DESTINATION / c.page);
        // roff writes a minus as \-.
        page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
        std::set<std::string> named;
        for (std::sregex_iterator match(help.output.begin(), help.output.end(), option), end; match != end; ++match)
            named.insert((*match)[2]);
        EXPECT_GT(named.size(), 3u) << help.output;
        for (const std::string& name : named)
            EXPECT_NE(page.find(name), std::string::npos) << name;
    }
}

// The demo's page is written by hand; it must say what the program does: its controls, and the
// range and the cap of its rate.
TEST_F(InstalledTreeTest, DemoManualPageHoldsTheProgramsControlsAndRate)
{
    const std::string page = vellmar::install::gunzipped(moved / VELLMAR_MAN_DESTINATION / "man1" / "vellmar.1.gz");
    char range[64];
    std::snprintf(range, sizeof range, "from %g to %g", vellmar::minStepsPerSecond, vellmar::maxStepsPerSecond);
    for (const std::string& text : {std::string(".B VELLMAR_RATE\n"), std::string(range),
                                    "at most " + std::to_string(vellmar::maxStepsPerFrame), std::string(".B S\n"),
                                    std::string(".B F\n"), std::string(".B ESC\n"), std::string(".I map1.dat\n"),
                                    std::string(".I map2.dat\n")})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

} // namespace
