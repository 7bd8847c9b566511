// What vellmar-render and vellmar-maps write, at its edges, the programs run as processes: an
// output that exists and is no regular file is refused before any work, a link is followed to the
// file it leads to, which keeps its mode; no link another user plants, nor their swapping of the
// temporary files, reaches a victim file; a file size limit and a lost standard output are
// failures that say so; and a picture too large for the memory there is said not to fit.
#include "clips/clipReader.h"

#include "support/childProcess.h"
#include "support/renderedFiles.h"
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vellmar::support::ChildProcess;
using vellmar::support::fileBytes;
using vellmar::support::fileNames;
using vellmar::support::kindAt;
using vellmar::support::modeOf;
using vellmar::support::TemporaryDirectory;

namespace {

const std::string renderTool = VELLMAR_RENDER_TOOL;
const std::string mapsTool = VELLMAR_MAPS_TOOL;
const std::string planterTool = VELLMAR_LINK_PLANTER;
const fs::path buildMaps = VELLMAR_BUILD_DATA_DIR;
#ifdef VELLMAR_SAVER_TOOL
const std::string saverTool = VELLMAR_SAVER_TOOL;
#endif
#ifdef VELLMAR_SAVER_SETUP_TOOL
const std::string saverSetupTool = VELLMAR_SAVER_SETUP_TOOL;
#endif
constexpr const char* smallSize = "160x120";

constexpr int captured = -3; // standard output into a file, read back

// The tools are built as the test is.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
constexpr bool addressSanitized = __has_feature(address_sanitizer);
#else
constexpr bool addressSanitized = false;
#endif

struct ToolRun {
    int status = -1; // -1 when a signal ended the program
    int signal = 0;
    std::string output; // standard output, when captured
    std::string errors; // standard error
};

struct How {
    int standardOutput = captured; // or a descriptor, or closedDescriptor
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t addressSpaceLimit = RLIM_INFINITY;
    std::vector<std::string> environment;
};

std::string textOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs program with arguments, DISPLAY unset, its streams into files in logs.
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments, const fs::path& logs,
            const How& how = {})
{
    const fs::path outputFile = logs / "output.txt";
    const fs::path errorFile = logs / "errors.txt";
    const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errors = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    vellmar::support::Launch launch;
    launch.arguments = {program};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = how.environment;
    launch.environment.push_back("DISPLAY");
    launch.standardOutput = how.standardOutput == captured ? output : how.standardOutput;
    launch.standardError = errors;
    launch.fileSizeLimit = how.fileSizeLimit;
    launch.addressSpaceLimit = how.addressSpaceLimit;
    ChildProcess child;
    ToolRun run;
    if (output >= 0 && errors >= 0 && child.start(launch)) {
        if (const auto ending = child.waitForExit(5min)) {
            run.status = ending->exited ? ending->status : -1;
            run.signal = ending->signal;
        }
    } else {
        run.errors = "cannot start " + program + ": " + child.failure();
    }
    ::close(output);
    ::close(errors);
    run.output = textOf(outputFile);
    run.errors += textOf(errorFile);
    return run;
}

std::string describe(const ToolRun& run)
{
    return "status " + std::to_string(run.status) + (run.signal != 0 ? std::string(", ") + strsignal(run.signal) : "")
        + "\nstandard output:\n" + run.output + "standard error:\n" + run.errors;
}

// A small picture for the converter: quadrants of four colours.
void writePicture(const fs::path& path)
{
    constexpr int side = 64;
    std::vector<std::uint8_t> rgb(std::size_t(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[(std::size_t(y) * side + x) * 3 + k] = std::uint8_t((x < side / 2) * 120 + (y < side / 2) * 60 + k * 40);
    ASSERT_NE(stbi_write_png(path.c_str(), side, side, 3, rgb.data(), side * 3), 0);
}

std::vector<std::string> hiddenNames(const fs::path& folder)
{
    std::vector<std::string> hidden;
    for (const std::string& name : fileNames(folder))
        if (name.starts_with("."))
            hidden.push_back(name);
    return hidden;
}

bool makeSocket(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path.c_str());
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = listening >= 0 && bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (listening >= 0)
        close(listening);
    return bound;
}

// ---- The writers and what they are given --------------------------------------------------------

// A command that writes one output: a file named on its command line, or a folder in which it
// writes files of its own naming, of which entry is the one the tests put things in place of.
struct Writer {
    const char* what;
    const std::string* program;
    std::vector<std::string> (*arguments)(const fs::path& output, const fs::path& picture);
    const char* extension; // of a file output; null for a folder
    const char* entry;     // in a folder output: the file the test puts things in place of
    const char* earlier;   // in a folder output: a file written before entry
    const char* messageStart; // the refusal's line up to the refused file's path
};

const Writer writers[] = {
    {"maps convert", &mapsTool,
     [](const fs::path& out, const fs::path& picture) {
         return std::vector<std::string>{"convert", "--floor", picture.string(), out.string()};
     },
     ".dat", nullptr, nullptr, "vellmar-maps: cannot write "},
    {"maps generate", &mapsTool,
     [](const fs::path& out, const fs::path&) { return std::vector<std::string>{"generate", out.string()}; },
     nullptr, "map2.dat", "map1.dat", "vellmar-maps: cannot write "},
    {"render --video", &renderTool,
     [](const fs::path& out, const fs::path&) {
         return std::vector<std::string>{"--frames", "2", "--size", smallSize, "--maps", buildMaps.string(), "--video",
                                         out.string()};
     },
     ".mp4", nullptr, nullptr, "vellmar-render: --video "},
    {"render --output", &renderTool,
     [](const fs::path& out, const fs::path&) {
         return std::vector<std::string>{"--frames", "2", "--size", smallSize, "--maps", buildMaps.string(), "--output",
                                         out.string()};
     },
     nullptr, "frame-00002.png", "frame-00001.png", "vellmar-render: cannot write "},
};

// The output a writer is given in place, and the file in it that the test works on.
struct Placed {
    fs::path output;
    fs::path file;
};

Placed place(const Writer& writer, const fs::path& folder)
{
    if (writer.extension != nullptr) {
        const fs::path file = folder / (std::string("out") + writer.extension);
        return {file, file};
    }
    fs::create_directories(folder / "out");
    return {folder / "out", folder / "out" / writer.entry};
}

// ---- Outputs that are no regular file -----------------------------------------------------------

struct Kind {
    const char* what;
    bool (*make)(const fs::path& at);
    const char* reason;
    bool needsRoot; // device nodes
};

const Kind refusedKinds[] = {
    {"a FIFO", [](const fs::path& at) { return mkfifo(at.c_str(), 0600) == 0; }, "it is a FIFO, not a regular file",
     false},
    {"a socket", makeSocket, "it is a socket, not a regular file", false},
    {"a directory", [](const fs::path& at) { return fs::create_directory(at); }, "it is a directory, not a regular file",
     false},
    // The same device as /dev/null, made in the test's folder: a failing test never touches /dev.
    {"a character device", [](const fs::path& at) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
     "it is a character device, not a regular file", true},
    {"a link to /dev/null", [](const fs::path& at) { return symlink("/dev/null", at.c_str()) == 0; },
     "it is a link to a character device, not a regular file", false},
    {"a link to a FIFO",
     [](const fs::path& at) {
         return mkfifo((at.parent_path() / "fifo").c_str(), 0600) == 0 && symlink("fifo", at.c_str()) == 0;
     },
     "it is a link to a FIFO, not a regular file", false},
    {"a link to a missing file", [](const fs::path& at) { return symlink("nothing-here", at.c_str()) == 0; },
     "it is a link to a missing file", false},
};

// Before any work: the converter's picture is missing, which it would report first had it begun;
// the folder writers have not written the file that comes before; the renderer has not read its
// maps. And what was there stays as it was.
TEST(OutputKinds, AreRefusedBeforeAnyWork)
{
    TemporaryDirectory logs{"vellmar-kinds-logs"};
    for (const Writer& writer : writers) {
        for (const Kind& kind : refusedKinds) {
            SCOPED_TRACE(std::string(writer.what) + " into " + kind.what);
            if (kind.needsRoot && geteuid() != 0) {
                std::printf("not tried without root, who alone makes device nodes: %s\n", kind.what);
                continue;
            }
            TemporaryDirectory folder{"vellmar-kinds"};
            const Placed placed = place(writer, folder.path());
            ASSERT_TRUE(kind.make(placed.file));
            const mode_t before = kindAt(placed.file);
            const std::vector<std::string> names = fileNames(placed.file.parent_path());
            const ToolRun run = runTool(*writer.program, writer.arguments(placed.output, folder.path() / "missing.png"),
                                    logs.path());
            EXPECT_EQ(run.status, 1) << describe(run);
            EXPECT_NE(run.errors.find(writer.messageStart + placed.file.string() + ": " + kind.reason + "\n"),
                      std::string::npos)
                << describe(run);
            EXPECT_EQ(run.output.find("Maps:"), std::string::npos) << "the maps were read: " << describe(run);
            EXPECT_EQ(kindAt(placed.file), before);
            EXPECT_EQ(fileNames(placed.file.parent_path()), names) << "nothing written, nothing left";
            if (writer.earlier != nullptr) {
                EXPECT_FALSE(fs::exists(placed.output / writer.earlier));
            }
        }
    }
}

// A link to a regular file, as any of the outputs, replaces that file with the bytes a plain
// output gets; the file keeps its mode, the link stays a link, and nothing is left beside either.
TEST(OutputLinks, ReplaceTheFileTheyLeadToAndKeepItsMode)
{
    TemporaryDirectory logs{"vellmar-links-logs"};
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        TemporaryDirectory folder{"vellmar-links"};
        const fs::path picture = folder.path() / "picture.png";
        writePicture(picture);

        const Placed plain = place(writer, folder.path() / "plain");
        fs::create_directories(plain.file.parent_path());
        const ToolRun reference = runTool(*writer.program, writer.arguments(plain.output, picture), logs.path());
        ASSERT_EQ(reference.status, 0) << describe(reference);
        const std::string expected = fileBytes(plain.file);
        ASSERT_FALSE(expected.empty());

        const fs::path target = folder.path() / "real" / "kept";
        fs::create_directories(target.parent_path());
        std::ofstream(target) << "the old bytes";
        ASSERT_EQ(chmod(target.c_str(), 0600), 0);
        const Placed linked = place(writer, folder.path() / "linked");
        fs::create_directories(linked.file.parent_path());
        ASSERT_EQ(symlink(target.c_str(), linked.file.c_str()), 0);
        const ToolRun run = runTool(*writer.program, writer.arguments(linked.output, picture), logs.path());
        ASSERT_EQ(run.status, 0) << describe(run);
        EXPECT_EQ(kindAt(linked.file), S_IFLNK);
        EXPECT_EQ(fs::read_symlink(linked.file), target);
        EXPECT_TRUE(fileBytes(target) == expected) << "the bytes of a plain output";
        EXPECT_EQ(modeOf(target), 0600u);
        EXPECT_EQ(fileNames(target.parent_path()), std::vector<std::string>{"kept"});
        EXPECT_TRUE(hiddenNames(linked.file.parent_path()).empty()) << hiddenNames(linked.file.parent_path()).front();
    }
}

// The render proves its frames' folder takes a file before the first frame, under a name no one
// can foresee: a link planted under the name it once used, or any other, is never followed.
TEST(PlantedLinks, TheRendersProbeOfItsFolderFollowsNone)
{
    TemporaryDirectory folder{"vellmar-probe"};
    const fs::path victim = folder.path() / "victim.txt";
    std::ofstream(victim) << "the victim's own bytes";
    const fs::path frames = folder.path() / "frames";
    fs::create_directory(frames);
    ASSERT_EQ(symlink(victim.c_str(), (frames / ".vellmar-render-probe").c_str()), 0);
    const ToolRun run = runTool(renderTool, {"--frames", "1", "--size", smallSize, "--maps", buildMaps.string(), "--output",
                                         frames.string()},
                            folder.path());
    EXPECT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(textOf(victim), "the victim's own bytes");
    EXPECT_EQ(fileNames(frames), (std::vector<std::string>{".vellmar-render-probe", "frame-00001.png"}));
}

// ---- Another user's links in a shared folder ----------------------------------------------------

// The planter, ready: it runs as another user when the test runs as root, and as the test's own
// user otherwise (whose private folders it then leaves alone, as another user would have to).
class Planter {
public:
    Planter(const fs::path& folder, const fs::path& victim, const std::string& name, const fs::path& log)
        : log(log)
    {
        std::vector<std::string> arguments{folder.string(), victim.string(), name};
        if (geteuid() == 0)
            arguments.push_back(std::to_string(strangerId));
        if (!vellmar::support::startProgram(process, planterTool, arguments, folder, log)) {
            ADD_FAILURE() << process.failure();
            return;
        }
        const auto giveUp = std::chrono::steady_clock::now() + 60s; // a bound for a stuck start, not a measure
        while (textOf(log).find("ready\n") == std::string::npos && process.running()
               && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(10ms);
        watching = textOf(log).find("ready\n") != std::string::npos;
        EXPECT_TRUE(watching) << textOf(log);
    }

    bool ready() const { return watching; }

    // Stops it; the number of entries it replaced.
    long stop()
    {
        process.signal(SIGTERM);
        const vellmar::support::ProgramRun ending = vellmar::support::waitForProgram(process, log, 60s);
        EXPECT_EQ(ending.status, 0) << ending.output;
        const std::size_t at = ending.output.find(" swaps");
        const std::size_t start = ending.output.rfind('\n', at);
        return at == std::string::npos ? -1 : std::atol(ending.output.c_str() + (start == std::string::npos ? 0 : start + 1));
    }

    static constexpr int strangerId = 65534; // nobody's, as Debian numbers it

private:
    ChildProcess process;
    fs::path log;
    bool watching = false;
};

// While a tool writes into a folder another user may write in (mode 0777, with no sticky bit to
// stop them renaming its entries), that user puts a link to a victim file in place of every
// hidden entry they see, over and over: the victim keeps its bytes, whatever the tool writes. The
// clip, whose file FFmpeg opens by name, is the one the links once reached; it is written whole
// or refused. Where the test is not root, the planter is the same user, and stays out of the
// tool's private folders, as another user must.
TEST(SwappedTemporaryFiles, NeverReachTheVictim)
{
    struct Case {
        const char* what;
        const char* name; // of the file written
        const std::string* program;
        std::vector<std::string> (*arguments)(const fs::path& folder, const fs::path& picture);
        bool clip;
    };
    const Case cases[] = {
        {"an .mp4 clip", "water.mp4", &renderTool,
         [](const fs::path& folder, const fs::path&) {
             return std::vector<std::string>{"--frames", "30", "--size", smallSize, "--maps", buildMaps.string(),
                                             "--video", (folder / "water.mp4").string()};
         },
         true},
        {"a .webm clip", "water.webm", &renderTool,
         [](const fs::path& folder, const fs::path&) {
             return std::vector<std::string>{"--frames", "30", "--size", smallSize, "--maps", buildMaps.string(),
                                             "--video", (folder / "water.webm").string()};
         },
         true},
        {"a .webp clip", "water.webp", &renderTool,
         [](const fs::path& folder, const fs::path&) {
             return std::vector<std::string>{"--frames", "30", "--size", smallSize, "--maps", buildMaps.string(),
                                             "--video", (folder / "water.webp").string()};
         },
         true},
        {"PNG frames", "frame-00001.png", &renderTool,
         [](const fs::path& folder, const fs::path&) {
             return std::vector<std::string>{"--frames", "30", "--size", smallSize, "--maps", buildMaps.string(),
                                             "--output", folder.string()};
         },
         false},
        {"a converted map", "map.dat", &mapsTool,
         [](const fs::path& folder, const fs::path& picture) {
             return std::vector<std::string>{"convert", "--floor", picture.string(), (folder / "map.dat").string()};
         },
         false},
        {"the generated maps", "map1.dat", &mapsTool,
         [](const fs::path& folder, const fs::path&) { return std::vector<std::string>{"generate", folder.string()}; },
         false},
    };
    TemporaryDirectory root{"vellmar-swapped"};
    const std::string victimBytes = "the victim's own bytes";
    const fs::path picture = root.path() / "picture.png";
    writePicture(picture);
    fs::create_directory(root.path() / "logs");
    if (geteuid() == 0)
        ASSERT_EQ(chmod(root.path().c_str(), 0711), 0); // the stranger may pass through to the shared folders
    else
        std::printf("not root: the planter runs as this user, and another user's private folders go untried\n");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path shared = root.path() / (std::string("shared-") + c.name);
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
        const fs::path victim = root.path() / (std::string("victim of ") + c.name);
        std::ofstream(victim) << victimBytes;
        ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
        Planter planter(shared, victim, c.name, root.path() / "planter.txt");
        ASSERT_TRUE(planter.ready());
        const ToolRun run = runTool(*c.program, c.arguments(shared, picture), root.path() / "logs");
        const long swaps = planter.stop();

        const std::string victimNow = textOf(victim);
        EXPECT_TRUE(victimNow == victimBytes) << "the victim now holds " << victimNow.size() << " bytes; "
                                              << describe(run);
        EXPECT_EQ(kindAt(victim), S_IFREG);
        EXPECT_EQ(modeOf(victim), 0644u);
        std::printf("%s: %ld entries swapped, status %d %s\n", c.what, swaps, run.status, run.errors.c_str());
        if (run.status == 0) {
            EXPECT_EQ(kindAt(shared / c.name), S_IFREG) << "the tool's own file, not a link of the planter's";
        }
        if (c.clip) {
            // Its private folder is there from the first frame to the last: the planter sees it.
            EXPECT_GE(swaps, 1) << "the attack was never made";
            if (run.status == 0) {
                const vellmar::support::ClipContents contents = std::string(c.name).ends_with(".webp")
                    ? vellmar::support::readAnimatedWebp(shared / c.name)
                    : vellmar::support::readWithFfmpeg(shared / c.name);
                EXPECT_EQ(contents.frames, 30) << "the clip whole";
            } else {
                EXPECT_NE(run.errors.find(c.name), std::string::npos) << describe(run);
            }
        }
    }
}

// ---- Failures that once passed unseen -----------------------------------------------------------

// Under a file size limit with SIGXFSZ at its default (the shell's ulimit -f), a write past the
// limit fails as on a full disk: the file named with the system's reason, a status of 1 rather
// than death by the signal, and nothing left, hidden or not.
TEST(FileSizeLimit, FailsTheFileNamedAndLeavesNothing)
{
    struct Case {
        const char* what;
        const std::string* program;
        std::vector<std::string> (*arguments)(const fs::path& folder, const fs::path& picture);
        const char* failing; // the file named
        rlim_t limit;        // bytes
    };
    const Case cases[] = {
        {"maps generate", &mapsTool,
         [](const fs::path& folder, const fs::path&) { return std::vector<std::string>{"generate", folder.string()}; },
         "map1.dat", 4096},
        {"maps convert", &mapsTool,
         [](const fs::path& folder, const fs::path& picture) {
             return std::vector<std::string>{"convert", "--env", picture.string(), (folder / "sky.dat").string()};
         },
         "sky.dat", 4096},
        {"PNG frames", &renderTool,
         [](const fs::path& folder, const fs::path&) {
             return std::vector<std::string>{"--frames", "3", "--size", smallSize, "--maps", buildMaps.string(),
                                             "--output", folder.string()};
         },
         "frame-00001.png", 4096},
        {"a clip", &renderTool,
         [](const fs::path& folder, const fs::path&) {
             return std::vector<std::string>{"--frames", "300", "--size", smallSize, "--drag", "1-300:20,20", "--maps",
                                             buildMaps.string(), "--video", (folder / "water.mp4").string()};
         },
         "water.mp4", 16 * 1024},
    };
    TemporaryDirectory root{"vellmar-size-limit"};
    const fs::path picture = root.path() / "picture.png";
    writePicture(picture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root.path() / c.what;
        fs::create_directory(folder);
        How how;
        how.fileSizeLimit = c.limit;
        const ToolRun run = runTool(*c.program, c.arguments(folder, picture), root.path(), how);
        EXPECT_EQ(run.status, 1) << describe(run);
        EXPECT_EQ(run.signal, 0) << describe(run);
        const std::string named = (folder / c.failing).string() + ": File too large\n";
        EXPECT_NE(run.errors.find(named), std::string::npos) << describe(run);
        EXPECT_TRUE(fileNames(folder).empty()) << "left behind: " << fileNames(folder).front();
    }
}

// Standard output that cannot take what is written (a full disk, or no descriptor at all) fails
// the program with a line naming the reason, as coreutils' close_stdout makes their tools do; a
// program that wrote nothing there has lost nothing. A closed descriptor is never taken by a file
// the program opens: the frames are the same as with an open one.
TEST(StandardOutput, ALostOutputFailsTheProgram)
{
    struct Program {
        const char* what;
        const std::string* program;
        const char* name;
        std::vector<std::string> (*arguments)(const fs::path& folder);
        bool writes; // to standard output
    };
    const Program programs[] = {
        {"render --help", &renderTool, "vellmar-render", [](const fs::path&) { return std::vector<std::string>{"--help"}; },
         true},
        {"maps --help", &mapsTool, "vellmar-maps", [](const fs::path&) { return std::vector<std::string>{"--help"}; },
         true},
        {"maps --help-all", &mapsTool, "vellmar-maps",
         [](const fs::path&) { return std::vector<std::string>{"--help-all"}; }, true},
        {"render --version", &renderTool, "vellmar-render",
         [](const fs::path&) { return std::vector<std::string>{"--version"}; }, true},
        {"maps --version", &mapsTool, "vellmar-maps",
         [](const fs::path&) { return std::vector<std::string>{"--version"}; }, true},
#ifdef VELLMAR_SAVER_TOOL
        {"saver --help", &saverTool, "vellmar-saver", [](const fs::path&) { return std::vector<std::string>{"--help"}; },
         true},
        {"saver --version", &saverTool, "vellmar-saver",
         [](const fs::path&) { return std::vector<std::string>{"--version"}; }, true},
#endif
#ifdef VELLMAR_SAVER_SETUP_TOOL
        {"saver-setup --help", &saverSetupTool, "vellmar-saver-setup",
         [](const fs::path&) { return std::vector<std::string>{"--help"}; }, true},
        {"saver-setup --version", &saverSetupTool, "vellmar-saver-setup",
         [](const fs::path&) { return std::vector<std::string>{"--version"}; }, true},
#endif
        {"a render's closing report", &renderTool, "vellmar-render",
         [](const fs::path& folder) {
             return std::vector<std::string>{"--frames", "2", "--size", smallSize, "--maps", buildMaps.string(),
                                             "--output", folder.string()};
         },
         true},
        {"maps generate", &mapsTool, "vellmar-maps",
         [](const fs::path& folder) { return std::vector<std::string>{"generate", folder.string()}; }, false},
    };
    TemporaryDirectory root{"vellmar-standard-output"};
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0) << "no /dev/full: " << std::strerror(errno);
    struct Output {
        const char* what;
        int descriptor;
        const char* reason;
    };
    const Output outputs[] = {
        {"full", full, "No space left on device"},
        {"closed", vellmar::support::closedDescriptor, "Bad file descriptor"},
    };
    for (const Program& p : programs) {
        const fs::path reference = root.path() / (std::string(p.what) + " written");
        ASSERT_EQ(runTool(*p.program, p.arguments(reference), root.path()).status, 0);
        for (const Output& output : outputs) {
            SCOPED_TRACE(std::string(p.what) + " to a " + output.what + " standard output");
            const fs::path folder = root.path() / (std::string(p.what) + " " + output.what);
            How how;
            how.standardOutput = output.descriptor;
            const ToolRun run = runTool(*p.program, p.arguments(folder), root.path(), how);
            if (p.writes) {
                EXPECT_EQ(run.status, 1) << describe(run);
                EXPECT_NE(run.errors.find(std::string(p.name) + ": cannot write to standard output: " + output.reason + "\n"),
                          std::string::npos)
                    << describe(run);
            } else {
                EXPECT_EQ(run.status, 0) << describe(run);
                EXPECT_EQ(run.errors, "");
            }
            const std::vector<std::string> names = fileNames(reference);
            EXPECT_EQ(fileNames(folder), names);
            for (const std::string& name : names)
                EXPECT_TRUE(fileBytes(folder / name) == fileBytes(reference / name)) << name;
        }
    }
    ::close(full);
}

// The most address space a running process has had (VmPeak), in bytes; 0 when unknown.
rlim_t peakAddressSpace(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmPeak:"))
            return rlim_t(std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
    return 0;
}

// Under an address-space limit (the shell's ulimit -v) that a small render fits in with room to
// spare, the largest size does not fit: it is refused with a line saying so and status 1, before
// the first frame, whether the frames' buffers, the encoder's or the GL's own would not fit, and
// nothing is left, not even the folder made for the frames. (Mesa's software driver crashed, and
// a buffer of the render's own ended it by an uncaught std::bad_alloc.)
TEST(RenderMemory, ASizeThatDoesNotFitIsSaidSo)
{
    if (addressSanitized)
        GTEST_SKIP() << "built with AddressSanitizer, which reserves terabytes of address space: no limit can hold";
    constexpr rlim_t room = rlim_t(256) << 20; // bytes beyond a small render's peak
    // glibc's allocator reserves address space for each thread that allocates, as the threads
    // happen to: its number fixed, a small render's peak holds from one run to the next.
    const std::vector<std::string> environment{"MALLOC_ARENA_MAX=2"};
    TemporaryDirectory root{"vellmar-memory"};

    ChildProcess small;
    vellmar::support::Launch launch;
    launch.arguments = {renderTool,          "--frames", "99999", "--size", "64x48", "--maps", buildMaps.string(),
                        "--output",          (root.path() / "small").string(), "--every", "20"};
    launch.environment = environment;
    launch.environment.push_back("DISPLAY");
    ASSERT_TRUE(small.start(launch)) << small.failure();
    const auto giveUp = std::chrono::steady_clock::now() + 120s; // a bound for a stuck render, not a measure
    while (!fs::exists(root.path() / "small" / "frame-00040.png") && small.running()
           && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    const rlim_t peak = peakAddressSpace(small.id());
    small.kill();
    ASSERT_GT(peak, 0u) << "the small render never drew its 40th frame";
    How how;
    how.addressSpaceLimit = peak + room;
    how.environment = environment;
    const ToolRun fits =
        runTool(renderTool, {"--frames", "3", "--size", "64x48", "--maps", buildMaps.string()}, root.path(), how);
    ASSERT_EQ(fits.status, 0) << "a small render under " << (how.addressSpaceLimit >> 20) << " MiB: " << describe(fits);

    struct Case {
        const char* what;
        std::vector<std::string> outputs;
        const char* encoder; // named in the refusal, where the encoder's memory is what is lacking
    };
    const fs::path frames = root.path() / "frames" / "new";
    const Case cases[] = {
        {"no output", {}, nullptr},
        {"PNG frames", {"--output", frames.string()}, nullptr},
        {"an .mp4 clip", {"--video", (root.path() / "water.mp4").string()}, "libx264"},
        {"frames and a .webm clip among them", {"--output", frames.string(), "--video", (frames / "water.webm").string()},
         "libvpx-vp9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"--frames", "2", "--size", "8192x8192", "--maps", buildMaps.string()};
        arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
        const ToolRun run = runTool(renderTool, arguments, root.path(), how);
        EXPECT_EQ(run.status, 1) << describe(run);
        EXPECT_NE(run.errors.find("8192x8192 does not fit in memory"), std::string::npos) << describe(run);
        if (c.encoder != nullptr) {
            EXPECT_NE(run.errors.find(c.encoder), std::string::npos) << describe(run);
        }
        EXPECT_EQ(run.output.find("frames per second"), std::string::npos) << describe(run);
        EXPECT_FALSE(fs::exists(root.path() / "frames")) << "the folders it made stay";
        EXPECT_FALSE(fs::exists(root.path() / "water.mp4"));
        EXPECT_TRUE(hiddenNames(root.path()).empty()) << hiddenNames(root.path()).front();
    }
}

} // namespace
