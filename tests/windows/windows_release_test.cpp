// What scripts/windows hands to Windows users: three programs that need nothing but Windows' own
// DLLs, an installer whose silent install and uninstall leave the system as they found it, and
// a zip of the same files. The installed screensaver finds its maps from the system folder.
#include "windows/wine.h"
#include "x11/demoSession.h"
#include "x11/pictureMeasures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vellmar::windows;
using namespace vellmar::x11;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr auto runTimeout = std::chrono::milliseconds(180s);
constexpr auto exitTimeout = std::chrono::milliseconds(30s);

// What Windows itself provides: the C runtime, the window system, GL and its timers.
const std::set<std::string> windowsDlls = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "glu32.dll", "kernel32.dll", "msvcrt.dll",
    "opengl32.dll", "shell32.dll", "user32.dll", "winmm.dll",
};

// The files of the installation folder and of the zip.
const std::set<std::string> installedFiles = {
    "LICENSE.txt", "map1.dat", "map2.dat", "vellmar-maps.exe", "vellmar.exe",
};

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The DLLs a program imports, from objdump's list of its import tables.
std::set<std::string> importedDlls(const fs::path& program, std::string& listing)
{
    std::set<std::string> dlls;
    vellmar::support::ChildProcess objdump;
    const fs::path log = fs::temp_directory_path() / ("vellmar-objdump-" + std::to_string(getpid()));
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool started = objdump.start({{VELLMAR_OBJDUMP, "-p", program.string()}, {}, "", output, -1});
    ::close(output);
    if (!started || !objdump.waitForExit(60s))
        return dlls;
    std::ifstream in(log);
    std::string line;
    const std::string marker = "DLL Name: ";
    while (std::getline(in, line)) {
        listing += line + "\n";
        if (const auto at = line.find(marker); at != std::string::npos)
            dlls.insert(lowered(line.substr(at + marker.size())));
    }
    fs::remove(log);
    return dlls;
}

TEST(WindowsPrograms, NeedOnlyWindowsOwnDlls)
{
    for (const fs::path& program : {demoProgram(), mapsProgram(), saverProgram()}) {
        SCOPED_TRACE(program.string());
        std::string listing;
        const std::set<std::string> dlls = importedDlls(program, listing);
        ASSERT_FALSE(dlls.empty()) << "no import table read";
        for (const std::string& dll : dlls)
            EXPECT_TRUE(windowsDlls.contains(dll)) << dll << " is not one of Windows' own";
    }
}

// The prefix as files (every path under drive_c, folders marked with a trailing slash) and
// registry keys (as Wine's registry files name them), once its wineserver has saved them.
struct PrefixState {
    std::set<std::string> files;
    std::set<std::string> keys;
};

PrefixState prefixState()
{
    endWine();
    PrefixState state;
    const fs::path drive = winePrefix / "drive_c";
    for (const auto& entry : fs::recursive_directory_iterator(drive))
        state.files.insert(fs::relative(entry.path(), drive).string() + (entry.is_directory() ? "/" : ""));
    for (const char* file : {"system.reg", "user.reg"}) {
        std::ifstream in(winePrefix / file);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line.front() == '[')
                state.keys.insert(std::string(file) + ":" + lowered(line.substr(0, line.find(']') + 1)));
    }
    return state;
}

std::vector<std::string> added(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::vector<std::string> more;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(more));
    return more;
}

std::string listed(const std::vector<std::string>& entries)
{
    std::ostringstream text;
    for (const std::string& entry : entries)
        text << "  " << entry << "\n";
    return text.str();
}

bool hasKey(const PrefixState& state, const std::string& key)
{
    return state.keys.contains(lowered(key));
}

const std::string productKey = "system.reg:[software\\\\vellmar]";
const std::string uninstallKey = "system.reg:[software\\\\microsoft\\\\windows\\\\currentversion\\\\uninstall\\\\vellmar]";

// The screensaver as Windows' settings start it, from the system folder: it finds the maps in
// the installation folder and draws the water until a key.
void expectInstalledSaverDraws()
{
    DemoSession session;
    ASSERT_TRUE(session.startServer(640, 480)) << session.failure();
    ASSERT_TRUE(session.startDemo({VELLMAR_WINE, "C:\\windows\\system32\\vellmar.scr", "/s"}, "Vellmar screensaver",
                                  wineEnvironment(), fs::temp_directory_path().string(), runTimeout))
        << session.failure() << "\n" << wineProcesses();
    EXPECT_TRUE(eventually(
        [&] {
            const Picture picture = session.grab();
            return !picture.empty() && blackShare(picture) < 0.5 && weaveWhiteShare(picture) == 0.0;
        },
        runTimeout))
        << "no water: " << session.demo().errorOutput() << "\n" << wineProcesses();
    EXPECT_TRUE(session.input().key("space"));
    const auto termination = session.demo().waitForExit(exitTimeout);
    EXPECT_TRUE(termination && termination->exited && termination->status == 0);
    session.stop();
}

// NSIS's uninstaller runs from a copy in the user's temporary folder and has Windows delete it at
// the next start: the test restarts the prefix as Windows would, after which only the copy's
// empty folder remains there.
bool leftByTheUninstallersCopy(const std::string& entry)
{
    return entry.find("/Temp/~nsu") != std::string::npos && entry.back() == '/';
}

TEST(WindowsInstaller, SilentInstallAndUninstallLeaveNothingBehind)
{
    const PrefixState before = prefixState();
    const auto install = runUnderWine(installerFile(), {"/S"}, runTimeout);
    ASSERT_EQ(install.status, 0) << install.output;
    const PrefixState installed = prefixState();

    const std::string folder = "Program Files/Vellmar/";
    for (const std::string& file : installedFiles)
        EXPECT_TRUE(installed.files.contains(folder + file)) << file;
    EXPECT_TRUE(installed.files.contains(folder + "uninstall.exe"));
    EXPECT_TRUE(installed.files.contains("windows/system32/vellmar.scr"));
    const std::string menu = "ProgramData/Microsoft/Windows/Start Menu/Programs/Vellmar/";
    EXPECT_TRUE(installed.files.contains(menu + "Vellmar.lnk")) << listed(added(before.files, installed.files));
    EXPECT_TRUE(installed.files.contains(menu + "Vellmar (fullscreen).lnk"));
    EXPECT_TRUE(hasKey(installed, productKey)) << listed(added(before.keys, installed.keys));
    EXPECT_TRUE(hasKey(installed, uninstallKey));
    ASSERT_NO_FATAL_FAILURE(expectInstalledSaverDraws());

    const auto uninstall = runUnderWine("C:\\Program Files\\Vellmar\\uninstall.exe", {"/S"}, runTimeout);
    ASSERT_EQ(uninstall.status, 0) << uninstall.output;
    waitForWine(); // the uninstaller's copy does the work
    const auto restart = runUnderWine("wineboot", {"--restart"}, runTimeout);
    ASSERT_EQ(restart.status, 0) << restart.output;
    const PrefixState after = prefixState();

    std::vector<std::string> files = added(before.files, after.files);
    std::erase_if(files, leftByTheUninstallersCopy);
    EXPECT_TRUE(files.empty()) << "left behind:\n" << listed(files);
    EXPECT_TRUE(added(before.keys, after.keys).empty()) << "left behind:\n" << listed(added(before.keys, after.keys));
    EXPECT_FALSE(hasKey(after, productKey));
    EXPECT_FALSE(hasKey(after, uninstallKey));
}

// The zip holds the installation folder's files and the screensaver, in one folder.
TEST(WindowsZip, HoldsTheProgramsTheMapsAndTheLicense)
{
    std::string pattern = (fs::temp_directory_path() / "vellmar-zip-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path directory = pattern;
    vellmar::support::ChildProcess unzip;
    ASSERT_TRUE(unzip.start({{VELLMAR_UNZIP, "-q", zipFile().string(), "-d", directory.string()}, {}, ""}));
    const auto termination = unzip.waitForExit(60s);
    ASSERT_TRUE(termination && termination->exited && termination->status == 0);

    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), directory).string());
    std::set<std::string> expected;
    const std::string folder = "vellmar-" + std::string(VELLMAR_VERSION) + "/";
    for (const std::string& file : installedFiles)
        expected.insert(folder + file);
    expected.insert(folder + "vellmar.scr");
    EXPECT_EQ(files, expected);
    fs::remove_all(directory);
}

} // namespace
