// What scripts/windows hands to Windows users: three programs that need nothing but Windows' own
// DLLs and carry their icon, version and manifest (read back from the files); an installer
// whose silent install and uninstall, for every user or for one, leave the system as they
// found it; a zip of the same files made the same from the same tree; the checksums of both,
// and the notices of the libraries in the programs beside them. The installed screensaver finds
// its maps from the system folder or beside itself.
#include "harness/demoSession.h"
#include "harness/pictureMeasures.h"
#include "harness/timeouts.h"
#include "windows/wine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vellmar::windows;
using namespace vellmar::x11;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;


// What Windows itself provides: the C runtime, the window system, its controls, GL and its timers.
const std::set<std::string> windowsDlls = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "glu32.dll", "kernel32.dll",
    "msvcrt.dll", "opengl32.dll", "shell32.dll", "user32.dll", "winmm.dll",
};

// The files of the installation folder and of the zip, besides the screensaver.
const std::set<std::string> installedFiles = {
    "LICENSE.txt", "NOTICES.txt", "README.txt", "map1.dat", "map2.dat", "vellmar-maps.exe", "vellmar.exe",
};

// Each library the programs hold, by a line of its notice (the copyright file of its Debian package).
struct Notice {
    const char* library;
    const char* line;
};
const Notice notices[] = {
    {"freeglut", "Copyright: (C) 1999-2000 Pawel W. Olszta"},
    {"CLI11", "Copyright: 2017-2020 University of Cincinnati"},
    {"stb", "Copyright: 2014-2022 Sean Barrett"},
    {"zlib", "Copyright: 1995-2022 Jean-loup Gailly and Mark Adler"},
    {"the mingw-w64 runtime", "Copyright: 2009-2016 the mingw-w64 project"},
    {"winpthreads", "Files: mingw-w64-libraries/winpthreads/*"},
};

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// What a native tool writes to standard output, its errors left out; empty when it fails.
std::string toolOutput(const std::vector<std::string>& command)
{
    vellmar::support::ChildProcess tool;
    const fs::path log = fs::temp_directory_path() / ("vellmar-tool-" + std::to_string(getpid()));
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool started = tool.start({command, {}, "", output, -1});
    ::close(output);
    const auto termination = started ? tool.waitForExit(60s) : std::nullopt;
    std::ifstream in(log, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    fs::remove(log);
    if (!termination || !termination->exited || termination->status != 0)
        return {};
    return text;
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The DLLs a program imports, from objdump's list of its import tables.
std::set<std::string> importedDlls(const std::string& listing)
{
    std::set<std::string> dlls;
    std::istringstream in(listing);
    std::string line;
    const std::string marker = "DLL Name: ";
    while (std::getline(in, line))
        if (const auto at = line.find(marker); at != std::string::npos)
            dlls.insert(lowered(line.substr(at + marker.size())));
    return dlls;
}

TEST(WindowsPrograms, NeedOnlyWindowsOwnDlls)
{
    for (const fs::path& program : {demoProgram(), mapsProgram(), saverProgram()}) {
        SCOPED_TRACE(program.string());
        const std::set<std::string> dlls = importedDlls(toolOutput({VELLMAR_OBJDUMP, "-p", program.string()}));
        ASSERT_FALSE(dlls.empty()) << "no import table read";
        for (const std::string& dll : dlls)
            EXPECT_TRUE(windowsDlls.contains(dll)) << dll << " is not one of Windows' own";
    }
}

// The same tree links the same bytes: no time of the link in the header.
TEST(WindowsPrograms, CarryNoLinkTime)
{
    for (const fs::path& program : {demoProgram(), mapsProgram(), saverProgram()}) {
        SCOPED_TRACE(program.string());
        const std::string listing = toolOutput({VELLMAR_OBJDUMP, "-p", program.string()});
        const auto at = listing.find("Time/Date");
        ASSERT_NE(at, std::string::npos) << "no header read";
        EXPECT_NE(listing.substr(at, listing.find('\n', at) - at).find("1970"), std::string::npos)
            << listing.substr(at, listing.find('\n', at) - at);
    }
}

// A resource of a program as it is stored, read with icoutils' wrestool.
std::string resource(const fs::path& program, const std::string& type, const std::string& name)
{
    return toolOutput({VELLMAR_WRESTOOL, "--extract", "--raw", "--type=" + type, "--name=" + name, program.string()});
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes.at(at + std::size_t(i)));
    return value;
}

// UTF-16 text of ASCII characters as the ASCII; anything else as '?'.
std::string narrowed(const std::string& bytes, std::size_t at, std::size_t characters)
{
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const std::uint32_t unit = littleEndian(bytes, at + 2 * i, 2);
        text.push_back(unit < 128 ? char(unit) : '?');
    }
    return text;
}

// A value of the version resource's string table: its key, then after the padding its text.
std::string versionString(const std::string& version, const std::string& key)
{
    const std::string text = narrowed(version, 0, version.size() / 2);
    auto at = text.find(key + '\0');
    if (at == std::string::npos)
        return "(no " + key + ")";
    at = text.find_first_not_of('\0', at + key.size());
    return text.substr(at, text.find('\0', at) - at);
}

struct ProgramResources {
    const char* name;
    fs::path (*program)();
    const char* iconName; // the demo's is the one freeglut gives its windows
    const char* description;
};

const ProgramResources programResources[] = {
    {"Demo", demoProgram, "GLUT_ICON", "Vellmar"},
    {"Maps", mapsProgram, "1", "Vellmar map maker"},
    {"Saver", saverProgram, "1", "Vellmar screensaver"},
};

void PrintTo(const ProgramResources& resources, std::ostream* stream)
{
    *stream << resources.name;
}

class ResourcesTest : public testing::TestWithParam<ProgramResources> {};

// The pictures of an .ico file by their width: a directory of sixteen bytes an entry after six of
// heading, each entry with its width (0 for 256), its size in bytes and where it starts.
std::map<int, std::string> iconPictures(const std::string& icon)
{
    std::map<int, std::string> pictures;
    const std::uint32_t count = littleEndian(icon, 4, 2);
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        const std::size_t at = 6 + 16 * entry;
        const int width = icon.at(at) == 0 ? 256 : std::uint8_t(icon.at(at));
        pictures[width] = icon.substr(littleEndian(icon, at + 12, 4), littleEndian(icon, at + 8, 4));
    }
    return pictures;
}

// The icon is the desktop icon's pictures, at Windows' sizes, the largest stored as data/ drew it.
TEST_P(ResourcesTest, CarryTheDesktopIcon)
{
    const fs::path program = GetParam().program();
    const std::string icon = toolOutput({VELLMAR_WRESTOOL, "--extract", "--type=group_icon",
                                         "--name=" + std::string(GetParam().iconName), program.string()});
    ASSERT_GE(icon.size(), 6u) << "no icon " << GetParam().iconName;
    const std::map<int, std::string> pictures = iconPictures(icon);
    EXPECT_TRUE(pictures == iconPictures(fileBytes(windowsBuild / "vellmar.ico"))) << "not the build's vellmar.ico";
    std::set<int> sizes;
    for (const auto& [width, picture] : pictures)
        sizes.insert(width);
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
    EXPECT_TRUE(pictures.at(256) == fileBytes(nativeBuild / "data/icons/hicolor/256x256/apps/vellmar.png"))
        << "the largest picture is not the desktop icon's";
}

// The version resource holds the project's version, as numbers and as text, and the program's name.
TEST_P(ResourcesTest, CarryTheProjectsVersion)
{
    const std::string version = resource(GetParam().program(), "version", "1");
    ASSERT_FALSE(version.empty()) << "no version resource";
    const std::string signature("\xBD\x04\xEF\xFE", 4); // VS_FIXEDFILEINFO's, little-endian
    const auto fixed = version.find(signature);
    ASSERT_NE(fixed, std::string::npos);
    // A version of fewer than four numbers has 0 for the rest: the first two in the high double
    // word's halves, the others in the low one's.
    unsigned part[4] = {};
    ASSERT_GE(std::sscanf(VELLMAR_VERSION, "%u.%u.%u.%u", &part[0], &part[1], &part[2], &part[3]), 2);
    for (const std::size_t field : {fixed + 8, fixed + 16}) { // the file's version, then the product's
        EXPECT_EQ(littleEndian(version, field, 4), part[0] << 16 | part[1]);
        EXPECT_EQ(littleEndian(version, field + 4, 4), part[2] << 16 | part[3]);
    }
    EXPECT_EQ(versionString(version, "FileVersion"), VELLMAR_VERSION);
    EXPECT_EQ(versionString(version, "ProductVersion"), VELLMAR_VERSION);
    EXPECT_EQ(versionString(version, "ProductName"), "Vellmar");
    EXPECT_EQ(versionString(version, "FileDescription"), GetParam().description);
    EXPECT_EQ(versionString(version, "OriginalFilename"), GetParam().program().filename().string());
}

// The manifest: no elevation, sharp on a scaled display, the common controls of Windows' look.
TEST_P(ResourcesTest, CarryTheManifest)
{
    const std::string manifest = resource(GetParam().program(), "24", "1");
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    for (const char* part : {"level=\"asInvoker\"", ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>",
                             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
        EXPECT_NE(manifest.find(part), std::string::npos) << part << " not in\n" << manifest;
    EXPECT_NE(manifest.find("version=\"" + std::string(VELLMAR_VERSION) + ".0.0\""), std::string::npos) << manifest;
}

INSTANTIATE_TEST_SUITE_P(Program, ResourcesTest, testing::ValuesIn(programResources),
                         [](const testing::TestParamInfo<ProgramResources>& info) { return info.param.name; });

// The installer shows Vellmar's icon and version, asks for no rights to start (an installation
// for every user asks for them itself) and is sharp on a scaled display.
TEST(WindowsInstallerResources, CarryTheIconTheVersionAndTheManifest)
{
    const std::string icon = toolOutput({VELLMAR_WRESTOOL, "--extract", "--type=group_icon", installerFile().string()});
    ASSERT_GE(icon.size(), 6u) << "no icon";
    EXPECT_TRUE(iconPictures(icon) == iconPictures(fileBytes(windowsBuild / "vellmar.ico"))) << "not Vellmar's icon";
    const std::string version = resource(installerFile(), "version", "1");
    EXPECT_EQ(versionString(version, "ProductVersion"), VELLMAR_VERSION);
    EXPECT_EQ(versionString(version, "ProductName"), "Vellmar");
    const std::string manifest = resource(installerFile(), "24", "1");
    for (const char* part : {"level=\"asInvoker\"", ">PerMonitorV2,System</dpiAwareness>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part << " not in\n" << manifest;
}

// Windows' screensaver list names a saver by its string 1; the file name would be "vellmar".
TEST(WindowsSaverResources, NameItVellmarInTheList)
{
    // Strings 0 to 15 are one block, each string a length and as many UTF-16 units.
    const std::string block = resource(saverProgram(), "string", "1");
    ASSERT_FALSE(block.empty()) << "no string table";
    std::size_t at = 0;
    at += 2 + 2 * littleEndian(block, at, 2); // string 0
    const std::size_t length = littleEndian(block, at, 2);
    EXPECT_EQ(narrowed(block, at + 2, length), "Vellmar");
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

// As Wine's registry files name them.
const std::string uninstallKey = "software\\\\microsoft\\\\windows\\\\currentversion\\\\uninstall\\\\vellmar";
// As reg names it.
const std::string windowsUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vellmar";

// The screensaver as Windows' settings start it, from where the installation put it: it finds
// the maps (the installation folder, or beside itself) and draws the water until a key.
void expectInstalledSaverDraws(const std::string& saver)
{
    DemoSession session;
    ASSERT_TRUE(session.startServer(640, 480)) << session.failure();
    ASSERT_TRUE(session.startDemo({VELLMAR_WINE, saver, "/s"}, "Vellmar screensaver", wineEnvironment(),
                                  fs::temp_directory_path().string(), wineRunTimeout))
        << session.failure() << "\n" << wineProcesses();
    EXPECT_TRUE(eventually(
        [&] {
            const Picture picture = session.grab();
            return !picture.empty() && blackShare(picture) < 0.5 && weaveWhiteShare(picture) == 0.0;
        },
        wineRunTimeout))
        << "no water: " << session.demo().errorOutput() << "\n" << wineProcesses();
    EXPECT_TRUE(session.input().key("space"));
    const auto termination = session.demo().waitForExit(wineExitTimeout);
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

// A value under a registry key, as reg prints it; empty when it is not there.
std::string registryValue(const std::string& key, const std::string& name)
{
    const auto query = runUnderWine("reg", {"query", key, "/v", name}, wineRunTimeout);
    if (query.status != 0)
        return {};
    const std::string output = unixLines(query.output);
    const auto line = output.find(name);
    const auto type = line == std::string::npos ? line : output.find("REG_", line);
    if (type == std::string::npos)
        return {};
    const auto value = output.find_first_not_of(' ', output.find(' ', type));
    return output.substr(value, output.find('\n', value) - value);
}

// UTF-16LE text, a byte-order mark first, as UTF-8.
std::string utf8OfUtf16(const std::string& bytes)
{
    std::string text;
    const auto unitAt = [&bytes](std::size_t at) { return std::uint32_t(littleEndian(bytes, at, 2)); };
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
        std::uint32_t code = unitAt(at);
        if (code >= 0xd800 && code < 0xdc00 && at + 3 < bytes.size()) { // a surrogate pair
            code = 0x10000 + ((code - 0xd800) << 10) + (unitAt(at + 2) - 0xdc00);
            at += 2;
        }
        if (code < 0x80) {
            text.push_back(char(code));
        } else if (code < 0x800) {
            text.push_back(char(0xc0 | code >> 6));
            text.push_back(char(0x80 | (code & 0x3f)));
        } else if (code < 0x10000) {
            text.push_back(char(0xe0 | code >> 12));
            text.push_back(char(0x80 | (code >> 6 & 0x3f)));
            text.push_back(char(0x80 | (code & 0x3f)));
        } else {
            text.push_back(char(0xf0 | code >> 18));
            text.push_back(char(0x80 | (code >> 12 & 0x3f)));
            text.push_back(char(0x80 | (code >> 6 & 0x3f)));
            text.push_back(char(0x80 | (code & 0x3f)));
        }
    }
    return text;
}

// A text value of a registry key (not of its subkeys) in its own letters, read from the UTF-16
// file reg export writes: reg query prints in the console's code page, which lacks most letters
// of a folder such as C:\游戏\水. Empty when it is not there.
std::string registryText(const std::string& key, const std::string& name)
{
    const fs::path file = fs::temp_directory_path() / ("vellmar-registry-" + std::to_string(getpid()) + ".reg");
    const auto exported = runUnderWine("reg", {"export", key, windowsPath(file), "/y"}, wineRunTimeout);
    const std::string text = unixLines(utf8OfUtf16(fileBytes(file)));
    fs::remove(file);
    if (exported.status != 0)
        return {};
    const auto section = text.find("]\n");
    const std::string entry = "\n\"" + name + "\"=\"";
    auto at = text.find(entry, section);
    if (section == std::string::npos || at == std::string::npos || at > text.find("\n[", section))
        return {};
    std::string value;
    for (at += entry.size(); at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\') // \\ and \" stand for the character after the backslash
            ++at;
        value.push_back(text.at(at));
    }
    return value;
}

const std::string desktopKey = "HKCU\\Control Panel\\Desktop";

// Windows' own places for every program installed for one user, which the first such
// installation makes where they are missing, and which stay for the next.
bool sharedByPerUserPrograms(const std::string& entry)
{
    return entry == userProfile() + "AppData/Local/Programs/" ||
           entry == "user.reg:[software\\\\microsoft\\\\windows\\\\currentversion\\\\uninstall]";
}

// An installation for every user or for the one who runs the installer, with the screensaver or
// without it: where each of its parts goes, and what the registry records of it.
struct Installation {
    const char* name;
    std::vector<std::string> options;  // the installer's, beside /S
    std::string folder;                // the installation's, under drive_c
    std::string menu;                  // the Start menu's folder
    const char* root;                  // the registry the installation is recorded in
    std::string saver;                 // where the screensaver goes, under drive_c; empty: left out
    std::string usersFolder = {};      // the user's own folder it goes into, there before and after
};

void PrintTo(const Installation& installation, std::ostream* stream)
{
    *stream << installation.name;
}

std::vector<Installation> installations()
{
    const std::string profile = userProfile();
    return {
        {"AllUsers", {}, "Program Files/Vellmar/", "ProgramData/Microsoft/Windows/Start Menu/Programs/Vellmar/",
         "system.reg", "windows/system32/vellmar.scr"},
        {"CurrentUser", {"/CurrentUser"}, profile + "AppData/Local/Programs/Vellmar/",
         profile + "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vellmar/", "user.reg",
         profile + "AppData/Local/Programs/Vellmar/vellmar.scr"},
        {"CurrentUserWithoutTheScreensaver", {"/CurrentUser", "/NoScreensaver"}, profile + "AppData/Local/Programs/Vellmar/",
         profile + "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vellmar/", "user.reg", ""},
        // Into folders named in letters outside ASCII: the screensaver in the system folder finds the
        // maps through the installation folder the registry records, the user's beside itself.
        {"AllUsersIntoAFolderOfLatinLetters", {"/D=C:\\Spiele\\Wasser-ä"}, "Spiele/Wasser-ä/",
         "ProgramData/Microsoft/Windows/Start Menu/Programs/Vellmar/", "system.reg", "windows/system32/vellmar.scr",
         "Spiele"},
        {"CurrentUserIntoAFolderOfCjkLetters", {"/CurrentUser", "/D=C:\\游戏\\水"}, "游戏/水/",
         profile + "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vellmar/", "user.reg", "游戏/水/vellmar.scr",
         "游戏"},
    };
}

std::string keyOf(const std::string& root, const std::string& key)
{
    return root + ":[" + key + "]";
}

std::string windowsForm(const std::string& underDriveC)
{
    std::string path = "C:\\" + underDriveC;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.back() == '\\')
        path.pop_back();
    return path;
}

class InstallerTest : public testing::TestWithParam<Installation> {};

// The silent round trip: the files, shortcuts and registry entries of the installation, the
// screensaver drawing from where it went, and after the uninstaller nothing of it left, the
// user's screensaver settings with it.
TEST_P(InstallerTest, SilentInstallAndUninstallLeaveNothingBehind)
{
    const Installation& installation = GetParam();
    const fs::path usersFolder = installation.usersFolder.empty() ? fs::path() : winePrefix / "drive_c" / installation.usersFolder;
    if (!usersFolder.empty())
        fs::create_directories(usersFolder);
    const struct RemovedAfter {
        fs::path folder;
        ~RemovedAfter()
        {
            if (!folder.empty())
                fs::remove_all(folder);
        }
    } removedAfter{usersFolder};
    const PrefixState before = prefixState();
    std::vector<std::string> options{"/S"};
    options.insert(options.end(), installation.options.begin(), installation.options.end());
    const auto install = runUnderWine(installerFile(), options, wineRunTimeout);
    ASSERT_EQ(install.status, 0) << install.output;
    const PrefixState installed = prefixState();
    const std::vector<std::string> addedFiles = added(before.files, installed.files);

    for (const std::string& file : installedFiles)
        EXPECT_TRUE(installed.files.contains(installation.folder + file)) << file << " in:\n" << listed(addedFiles);
    EXPECT_TRUE(installed.files.contains(installation.folder + "uninstall.exe"));
    EXPECT_TRUE(installed.files.contains(installation.menu + "Vellmar.lnk")) << listed(addedFiles);
    EXPECT_TRUE(installed.files.contains(installation.menu + "Vellmar (fullscreen).lnk"));
    for (const std::string& file : addedFiles) {
        const bool ownPart = file.starts_with(installation.folder) || file.starts_with(installation.menu) ||
                             file == installation.saver;
        EXPECT_TRUE(ownPart || leftByTheUninstallersCopy(file) || sharedByPerUserPrograms(file))
            << file << " is no part of the installation";
    }
    const bool withSaver = !installation.saver.empty();
    EXPECT_EQ(installed.files.contains(installation.saver), withSaver);
    EXPECT_EQ(fileBytes(winePrefix / "drive_c" / installation.folder / "NOTICES.txt"),
              fileBytes(windowsBuild / "stage" / ("vellmar-" + std::string(VELLMAR_VERSION)) / "NOTICES.txt"));

    const std::string root = installation.root;
    EXPECT_TRUE(hasKey(installed, keyOf(root, "software\\\\vellmar"))) << listed(added(before.keys, installed.keys));
    EXPECT_TRUE(hasKey(installed, keyOf(root, uninstallKey)));
    const std::string uninstallPath = (root == "system.reg" ? "HKLM\\" : "HKCU\\") + windowsUninstallKey;
    EXPECT_EQ(registryValue(uninstallPath, "DisplayVersion"), VELLMAR_VERSION);
    EXPECT_NE(registryValue(uninstallPath, "EstimatedSize"), "") << "no size for Settings > Apps";
    EXPECT_EQ(registryText(uninstallPath, "DisplayIcon"), windowsForm(installation.folder) + "\\vellmar.exe,0");
    // An installation for one user chooses its screensaver, which Windows would not list.
    const bool chosen = withSaver && root == "user.reg";
    EXPECT_EQ(registryText(desktopKey, "SCRNSAVE.EXE"), chosen ? windowsForm(installation.saver) : "");
    if (withSaver) {
        ASSERT_NO_FATAL_FAILURE(expectInstalledSaverDraws(windowsForm(installation.saver)));
    }

    // The user's settings go with the uninstall.
    const auto saved = runUnderWine("reg", {"add", "HKCU\\Software\\Vellmar\\Screensaver", "/v", "StepsPerSecond",
                                            "/t", "REG_SZ", "/d", "30", "/f"}, wineRunTimeout);
    ASSERT_EQ(saved.status, 0) << saved.output;
    const auto uninstall = runUnderWine(windowsForm(installation.folder) + "\\uninstall.exe", {"/S"}, wineRunTimeout);
    ASSERT_EQ(uninstall.status, 0) << uninstall.output;
    waitForWine(); // the uninstaller's copy does the work
    const auto restart = runUnderWine("wineboot", {"--restart"}, wineRunTimeout);
    ASSERT_EQ(restart.status, 0) << restart.output;
    const PrefixState after = prefixState();

    std::vector<std::string> files = added(before.files, after.files);
    std::erase_if(files, [](const std::string& file) {
        return leftByTheUninstallersCopy(file) || sharedByPerUserPrograms(file);
    });
    EXPECT_TRUE(files.empty()) << "left behind:\n" << listed(files);
    std::vector<std::string> keys = added(before.keys, after.keys);
    std::erase_if(keys, sharedByPerUserPrograms);
    EXPECT_TRUE(keys.empty()) << "left behind:\n" << listed(keys);
    EXPECT_FALSE(hasKey(after, keyOf(root, "software\\\\vellmar")));
    EXPECT_FALSE(hasKey(after, keyOf("user.reg", "software\\\\vellmar")));
    EXPECT_FALSE(hasKey(after, keyOf(root, uninstallKey)));
    EXPECT_EQ(registryText(desktopKey, "SCRNSAVE.EXE"), "");
}

INSTANTIATE_TEST_SUITE_P(Installation, InstallerTest, testing::ValuesIn(installations()),
                         [](const testing::TestParamInfo<Installation>& info) { return info.param.name; });

// A zip's file, unpacked into a temporary folder.
class WindowsZip : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vellmar-zip-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        vellmar::support::ChildProcess unzip;
        ASSERT_TRUE(unzip.start({{VELLMAR_UNZIP, "-q", zipFile().string(), "-d", directory.string()}, {}, ""}));
        const auto termination = unzip.waitForExit(60s);
        ASSERT_TRUE(termination && termination->exited && termination->status == 0);
    }

    void TearDown() override { fs::remove_all(directory); }

    const std::string folder = "vellmar-" + std::string(VELLMAR_VERSION) + "/";
    fs::path directory;
};

// The zip holds the installation folder's files and the screensaver, in one folder.
TEST_F(WindowsZip, HoldsTheProgramsTheMapsAndTheTexts)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), directory).string());
    std::set<std::string> expected;
    for (const std::string& file : installedFiles)
        expected.insert(folder + file);
    expected.insert(folder + "vellmar.scr");
    EXPECT_EQ(files, expected);
}

// Beside the programs, the notices of every library they hold, and the read-me the controls;
// all three texts as Windows' Notepad reads them, with "\r\n".
TEST_F(WindowsZip, TextsHoldTheLibrariesNoticesAndTheControls)
{
    const std::string text = fileBytes(directory / folder / "NOTICES.txt");
    for (const Notice& notice : notices)
        EXPECT_NE(text.find(notice.line), std::string::npos) << notice.library << ": " << notice.line;
    const std::string readme = fileBytes(directory / folder / "README.txt");
    for (const char* control : {"left mouse button", "right mouse button", "ESC", "VELLMAR_RATE"})
        EXPECT_NE(readme.find(control), std::string::npos) << control;
    EXPECT_NE(fileBytes(directory / folder / "LICENSE.txt").find("MIT License"), std::string::npos);
    for (const char* text : {"LICENSE.txt", "NOTICES.txt", "README.txt"}) {
        const std::string bytes = fileBytes(directory / folder / text);
        const auto lines = std::count(bytes.begin(), bytes.end(), '\n');
        EXPECT_GT(lines, 0) << text;
        EXPECT_EQ(lines, std::count(bytes.begin(), bytes.end(), '\r')) << text << ": not every line ends with \\r\\n";
    }
}

// The same tree makes the same zip: its entries in sorted order, every one with the same time.
TEST(WindowsZipEntries, AreSortedAndOfOneTime)
{
    // unzip -Z -T: one line an entry, the time (yyyymmdd.hhmmss) before the name.
    std::istringstream listing(toolOutput({VELLMAR_UNZIP, "-Z", "-T", zipFile().string()}));
    std::vector<std::string> names;
    std::set<std::string> times;
    std::string line;
    while (std::getline(listing, line)) {
        std::istringstream fields(line);
        std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
        if (field.size() != 8 || field[0].size() != 10)
            continue; // the heading and the summary
        times.insert(field[6]);
        names.push_back(field[7]);
    }
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << listed(names);
    EXPECT_EQ(times.size(), 1u) << "entries of different times";
}

// SHA256SUMS beside the installer and the zip names both, with their sums as they are now.
TEST(WindowsChecksums, NameTheInstallerAndTheZip)
{
    vellmar::support::ChildProcess check;
    ASSERT_TRUE(check.start({{VELLMAR_SHA256SUM, "--check", "--strict", "SHA256SUMS"}, {}, windowsBuild.string()}));
    const auto termination = check.waitForExit(60s);
    ASSERT_TRUE(termination && termination->exited);
    EXPECT_EQ(termination->status, 0) << "a file differs from its sum";
    const std::string sums = fileBytes(windowsBuild / "SHA256SUMS");
    for (const fs::path& file : {installerFile(), zipFile()})
        EXPECT_NE(sums.find("  " + file.filename().string() + "\n"), std::string::npos) << file.filename();
}

} // namespace
