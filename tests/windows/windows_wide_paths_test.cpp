// Paths in letters outside ASCII under Wine, as Windows users have them (C:\users\NAME\Jürgen,
// C:\Спиле\Вода, C:\游戏\水): the ANSI command line loses such letters, which is why the programs
// take the wide one; vellmar-maps.exe converts pictures so named in folders so named into the
// native tool's maps, makes its default maps there and names such paths readably when it cannot;
// vellmar.scr draws from the zip unpacked in such a folder, and names the folder when its maps
// are not there. Wine keeps such names as UTF-8 on the Linux side, and the tests pass them to it
// as UTF-8.
#include "windows/wine.h"
#include "harness/demoSession.h"
#include "harness/pictureMeasures.h"
#include "harness/timeouts.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace vellmar::windows;
using namespace vellmar::x11;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr auto keyAgain = std::chrono::milliseconds(5s);
constexpr int terminalQuietMilliseconds = 10000; // a terminal that says nothing more for this long is done
constexpr int screenWidth = 640;
constexpr int screenHeight = 480;

const std::string saverTitle = "Vellmar screensaver";
const std::string failureTitle = "Vellmar screensaver cannot start";
const std::string zipFolder = "vellmar-" + std::string(VELLMAR_VERSION);

// The gzip header's system byte (RFC 1952's OS field), which zlib sets to 10 on Windows and to
// 3 on Unix: the one byte in which the two tools' maps of the same picture may differ.
constexpr std::size_t gzipSystemAt = 9;
constexpr char windowsSystem = 10;
constexpr char unixSystem = 3;

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A folder under the prefix's drive C:, made with the parents it lacks, and removed with them.
class DriveCFolder {
public:
    explicit DriveCFolder(const Letters& letters)
        : underDriveC((letters.inProfile ? userProfile() : std::string()) + letters.folder)
    {
        fs::path at = winePrefix / "drive_c";
        for (const fs::path& part : fs::path(underDriveC)) {
            at /= part;
            if (madeFirst.empty() && !fs::exists(at))
                madeFirst = at;
        }
        fs::create_directories(at);
        folder = at;
    }
    ~DriveCFolder()
    {
        if (!madeFirst.empty())
            fs::remove_all(madeFirst);
    }
    DriveCFolder(const DriveCFolder&) = delete;
    DriveCFolder& operator=(const DriveCFolder&) = delete;

    const fs::path& path() const { return folder; } // as Linux names it
    // As Windows names it, "C:\游戏\水", or a file in it.
    std::string windows() const
    {
        std::string text = "C:\\" + underDriveC;
        for (char& c : text)
            if (c == '/')
                c = '\\';
        return text;
    }
    std::string windows(const std::string& name) const { return windows() + "\\" + name; }

private:
    std::string underDriveC; // "游戏/水"
    fs::path folder;
    fs::path madeFirst;      // the outermost folder made, which goes with the rest
};

// A picture of uneven sides, its colours and alpha running across it: a sky keeps its alpha, and
// the converter has to resize it either way.
void writePicture(const fs::path& path)
{
    constexpr int width = 96;
    constexpr int height = 64;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {std::uint8_t(x * 2), std::uint8_t(y * 3), std::uint8_t(200 - x),
                                         std::uint8_t(64 + x + y)});
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4), 0) << path;
}

// What the native vellmar-maps writes for the same command, into a scratch folder; empty when it fails.
std::string nativeMap(const std::vector<std::string>& arguments, const fs::path& scratch)
{
    const fs::path output = scratch / "native.dat";
    std::vector<std::string> command = arguments;
    command.push_back(output.string());
    const auto run = vellmar::support::runProgram((nativeBuild / "programs/maps/vellmar-maps").string(), command, scratch,
                                                  scratch / "native.log");
    EXPECT_EQ(run.status, 0) << run.output;
    return fileBytes(output);
}

// A map made by the Windows tool is the native tool's of the same picture, byte for byte but the
// system byte.
void expectNativeBytes(const fs::path& made, std::string native)
{
    std::string windows = fileBytes(made);
    ASSERT_GT(windows.size(), gzipSystemAt) << made << " is empty";
    ASSERT_EQ(windows.size(), native.size()) << made;
    EXPECT_EQ(windows[gzipSystemAt], windowsSystem);
    EXPECT_EQ(native[gzipSystemAt], unixSystem);
    native[gzipSystemAt] = windowsSystem;
    EXPECT_TRUE(windows == native) << made << " is not the native tool's map";
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

vellmar::support::ProgramRun runMapsTool(const std::vector<std::string>& arguments)
{
    auto run = runUnderWine(mapsProgram(), arguments, wineRunTimeout);
    endWine();
    run.output = unixLines(run.output);
    return run;
}

// The text without the terminal's control sequences (ESC [ ... letter), with which Wine's console
// also moves the cursor over blanks.
std::string withoutControls(const std::string& text)
{
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\x1b' || at + 1 >= text.size() || text[at + 1] != '[') {
            plain.push_back(text[at]);
            continue;
        }
        at += 2;
        while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at])))
            ++at;
    }
    return plain;
}

// A console program run with its output on a terminal, as from a user's console: Wine gives it a
// console, and writes the console's text to the terminal in the locale's encoding, UTF-8 under
// C.UTF-8. Its status, and the terminal's text without its control sequences.
vellmar::support::ProgramRun runOnATerminal(const fs::path& program, const std::vector<std::string>& arguments)
{
    vellmar::support::ProgramRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        run.output = "no terminal";
        return run;
    }
    const int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::vector<std::string> environment = wineEnvironment();
    environment.insert(environment.end(), {"DISPLAY", "LC_ALL=C.UTF-8"});
    vellmar::support::ChildProcess process;
    const bool started = process.start({underWine(program, arguments), environment, "", terminal, terminal});
    ::close(terminal);
    const auto termination = started ? process.waitForExit(wineRunTimeout) : std::nullopt;
    if (termination && termination->exited)
        run.status = termination->status;
    endWine(); // the last of Wine's processes to hold the terminal: after it, the text ends
    std::string text;
    char buffer[4096];
    pollfd waiting{master, POLLIN, 0};
    while (poll(&waiting, 1, terminalQuietMilliseconds) > 0) {
        const ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count <= 0)
            break;
        text.append(buffer, std::size_t(count));
    }
    ::close(master);
    run.output = withoutControls(text);
    return run;
}

// Wine's ANSI code page under the C locale, which every machine has, is 1252: it holds ä but no
// Cyrillic or CJK letter. In main's argv, made from GetCommandLineA, each such letter is a '?',
// and the name opens no file; the wide command line keeps every letter.
TEST(WindowsCommandLine, AnsiLosesLettersOutsideItsCodePageWideKeepsThem)
{
    struct Case {
        const Letters& letters;
        const char* ansi; // the picture's name in the ANSI argv
        bool ansiOpens;
    };
    const Case cases[] = {
        {letterCases[0], "Bild-ä.png", true},
        {letterCases[1], "????????.png", false},
        {letterCases[2], "??.png", false},
    };
    std::string pattern = (fs::temp_directory_path() / "vellmar-wine-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = fs::canonical(pattern);
    std::vector<std::string> arguments;
    for (const Case& c : cases) {
        std::ofstream(folder / c.letters.picture).close();
        arguments.push_back(windowsPath(folder / c.letters.picture));
    }
    const auto run = runUnderWine(commandLinesProgram(), arguments, wineRunTimeout, {"LC_ALL=C.UTF-8"});
    endWine();
    fs::remove_all(folder);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string output = unixLines(run.output);
    ASSERT_NE(output.find("code page 1252\n"), std::string::npos) << output;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters.name);
        const std::string ansi = windowsPath(folder) + "\\" + c.ansi;
        EXPECT_NE(output.find("ansi " + ansi + (c.ansiOpens ? " opens\n" : " fails\n")), std::string::npos) << output;
        const std::string wide = windowsPath(folder / c.letters.picture);
        EXPECT_NE(output.find("wide " + wide + " opens\n"), std::string::npos) << output;
    }
}

// A test in a folder of drive C: named in the letters of one script.
class InLettersTest : public testing::TestWithParam<Letters> {
protected:
    void TearDown() override { endWine(); }

    const Letters& letters = GetParam();
    DriveCFolder folder{GetParam()};
};

class MapsInLettersTest : public InLettersTest {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vellmar-native-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
    }

    void TearDown() override
    {
        InLettersTest::TearDown();
        if (!scratch.empty())
            fs::remove_all(scratch);
    }

    fs::path scratch; // the native tool's files
};

// The picture converted as floor and as sky, the floor over a file that was there: the native
// tool's maps of the same picture, and nothing else left in the folder.
TEST_P(MapsInLettersTest, ConvertsPicturesAsTheNativeToolDoes)
{
    const fs::path picture = folder.path() / letters.picture;
    ASSERT_NO_FATAL_FAILURE(writePicture(picture));
    std::ofstream(folder.path() / letters.floor) << "an older floor";
    for (const auto& [option, map] : {std::pair{"--floor", letters.floor}, std::pair{"--env", letters.sky}}) {
        SCOPED_TRACE(option);
        const auto run = runMapsTool({"convert", option, folder.windows(letters.picture), folder.windows(map)});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        expectNativeBytes(folder.path() / map, nativeMap({"convert", option, picture.string()}, scratch));
    }
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{letters.picture, letters.floor, letters.sky}))
        << "a temporary file was left";
}

// generate makes the folder it is given, in any letters, and the native tool's default maps in it.
TEST_P(MapsInLettersTest, GeneratesTheNativeToolsMapsInANewFolder)
{
    const auto run = runMapsTool({"generate", folder.windows(letters.missing)});
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* name : {"map1.dat", "map2.dat"}) {
        SCOPED_TRACE(name);
        expectNativeBytes(folder.path() / letters.missing / name, fileBytes(nativeBuild / "run" / name));
    }
    EXPECT_EQ(namesIn(folder.path() / letters.missing), (std::set<std::string>{"map1.dat", "map2.dat"}));
}

// A path the tool cannot use is named in its own letters, UTF-8 where the output is no console.
TEST_P(MapsInLettersTest, NamesPathsInTheirLetters)
{
    ASSERT_NO_FATAL_FAILURE(writePicture(folder.path() / letters.picture));
    const std::string missingPicture = folder.windows(std::string(letters.missing) + ".png");
    const std::string missingFolder = folder.windows(letters.missing);
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"convert", "--floor", missingPicture, folder.windows(letters.floor)},
         "vellmar-maps: '" + missingPicture + "': no such file\n"},
        {{"convert", "--floor", folder.windows(letters.picture), missingFolder + "\\" + letters.floor},
         "vellmar-maps: cannot create a file in " + missingFolder + ": No such file or directory\n"},
        {{"convert", "--env", folder.windows(letters.picture), folder.windows()},
         "vellmar-maps: cannot write " + folder.windows() + ": it is a directory, not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = runMapsTool(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.message);
    }
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{letters.picture}));
}

// On a console, the wide console API shows the letters whatever its code page; the bytes of
// UTF-8 would show as that code page's letters (C:\æ¸¸æˆ\).
TEST_P(MapsInLettersTest, NamesPathsInTheirLettersOnAConsole)
{
    const std::string missingPicture = folder.windows(std::string(letters.missing) + ".png");
    const auto run = runOnATerminal(mapsProgram(), {"convert", "--floor", missingPicture, folder.windows(letters.floor)});
    EXPECT_EQ(run.status, 1) << run.output;
    // The console writes a run of blanks as a move of the cursor: the quoted path has none.
    EXPECT_NE(run.output.find("'" + missingPicture + "'"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Letters, MapsInLettersTest, testing::ValuesIn(letterCases),
                         [](const testing::TestParamInfo<Letters>& info) { return info.param.name; });

class SaverInLettersTest : public InLettersTest {
protected:
    void SetUp() override { ASSERT_TRUE(session.startServer(screenWidth, screenHeight)) << session.failure(); }

    void TearDown() override
    {
        session.stop();
        InLettersTest::TearDown();
    }

    DemoSession session;
};

// The zip unpacked in the folder: its screensaver finds the maps beside itself and draws the
// water until a key.
TEST_P(SaverInLettersTest, DrawsFromTheZipUnpackedThere)
{
    vellmar::support::ChildProcess unzip;
    ASSERT_TRUE(unzip.start({{VELLMAR_UNZIP, "-q", zipFile().string(), "-d", folder.path().string()}, {}, ""}));
    const auto unpacked = unzip.waitForExit(60s);
    ASSERT_TRUE(unpacked && unpacked->exited && unpacked->status == 0);
    const std::string saver = folder.windows(zipFolder + "\\vellmar.scr");
    ASSERT_TRUE(session.startDemo({VELLMAR_WINE, saver, "/s"}, saverTitle, wineEnvironment(),
                                  fs::temp_directory_path().string(), wineRunTimeout))
        << session.failure() << "\n" << wineProcesses();
    EXPECT_TRUE(eventually(
        [&] {
            const Picture picture = session.grab();
            return !picture.empty() && blackShare(picture) < 0.5 && weaveWhiteShare(picture) == 0.0;
        },
        wineRunTimeout))
        << "no water: " << session.demo().errorOutput();
    EXPECT_TRUE(session.input().key("space"));
    const auto termination = session.demo().waitForExit(wineExitTimeout);
    ASSERT_TRUE(termination) << "still running";
    EXPECT_TRUE(termination->exited && termination->status == 0) << vellmar::support::describe(*termination);
}

// The screensaver alone in the folder names it in its reason, in its letters on standard error
// and in the box, and fails once the box is closed.
TEST_P(SaverInLettersTest, WithoutItsMapsNamesTheFolder)
{
    fs::copy_file(saverProgram(), folder.path() / "vellmar.scr");
    ASSERT_TRUE(session.startDemo({VELLMAR_WINE, folder.windows("vellmar.scr"), "/s"}, failureTitle, wineEnvironment(),
                                  fs::temp_directory_path().string(), wineRunTimeout))
        << session.failure() << "\n" << wineProcesses();
    const std::string reason = "map1.dat and map2.dat are not in " + folder.windows();
    const auto box = runUnderWine(windowTextsProgram(), {failureTitle}, wineRunTimeout,
                                  {"DISPLAY=" + session.server().displayName()});
    EXPECT_EQ(box.status, 0) << box.output;
    EXPECT_NE(box.output.find(reason), std::string::npos) << "the box says:\n" << box.output;
    // The box has the keyboard: Return is its OK. Under load Wine may not have activated it yet.
    const auto deadline = std::chrono::steady_clock::now() + wineExitTimeout;
    std::optional<vellmar::support::Termination> termination;
    while (!termination && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(session.input().key("Return"));
        termination = session.demo().waitForExit(keyAgain);
    }
    ASSERT_TRUE(termination) << "closing the box did not end it";
    EXPECT_TRUE(termination->exited && termination->status == 1) << vellmar::support::describe(*termination);
    EXPECT_NE(session.demo().errorOutput().find("vellmar.scr: " + reason), std::string::npos)
        << session.demo().errorOutput();
}

INSTANTIATE_TEST_SUITE_P(Letters, SaverInLettersTest, testing::ValuesIn(letterCases),
                         [](const testing::TestParamInfo<Letters>& info) { return info.param.name; });

} // namespace
