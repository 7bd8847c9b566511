// The whole-file writer that frames, clips and maps go through: a temporary file in a private
// folder beside the destination, renamed over it only when every step went well, with the
// replaced file's mode or a new file's, and nothing left behind otherwise.
#include "files/wholeFile.h"

#include "support/renderedFiles.h"
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using vellmar::support::kindAt;
using vellmar::support::modeOf;

namespace {

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t currentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class WholeFileTest : public testing::Test {
protected:
    vellmar::support::TemporaryDirectory folder{"vellmar-whole-file"};
    const fs::path target = folder.path() / "picture.png";
};

TEST_F(WholeFileTest, ReplacesTheDestinationOnlyOnCommit)
{
    std::ofstream(target) << "old";
    vellmar::WholeFile file;
    ASSERT_TRUE(file.create(target.native())) << file.error();
    // Hidden, beside the destination, while it is written, alone in a private folder; the
    // destination untouched meanwhile.
    const std::vector<std::string> during = entries(folder.path());
    ASSERT_EQ(during.size(), 2u);
    EXPECT_TRUE(during.front().starts_with(".picture.png.")) << during.front();
    EXPECT_EQ(entries(folder.path() / during.front()), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(fs::path(file.temporaryPath()).filename(), "picture.png");
    EXPECT_EQ(file.folder(), folder.path().string());
    ASSERT_TRUE(file.write("new ", 4));
    ASSERT_TRUE(file.write("bytes", 5));
    EXPECT_EQ(fileText(target), "old");
    EXPECT_EQ(entries(folder.path()).size(), 2u);

    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(fileText(target), "new bytes");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"picture.png"});
    // The mode any new file gets here, not mkstemp's private one.
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~currentUmask());
}

// Discarded, or dropped before its commit, the file leaves the destination as it was and nothing
// else; the same writer then serves the next file.
TEST_F(WholeFileTest, DiscardedOrDroppedLeavesTheOldFile)
{
    std::ofstream(target) << "old";
    vellmar::WholeFile file;
    ASSERT_TRUE(file.create(target.native()));
    ASSERT_TRUE(file.write("half", 4));
    file.discard();
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(fileText(target), "old");
    {
        vellmar::WholeFile dropped;
        ASSERT_TRUE(dropped.create(target.native()));
        ASSERT_TRUE(dropped.write("half", 4));
    }
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(fileText(target), "old");

    ASSERT_TRUE(file.create(target.native()));
    ASSERT_TRUE(file.write("next", 4));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(fileText(target), "next");
}

// A file closed here and written by another writer under its name, as FFmpeg writes a clip.
TEST_F(WholeFileTest, ClosedAndWrittenByNameThenCommitted)
{
    vellmar::WholeFile file;
    ASSERT_TRUE(file.create(target.native()));
    ASSERT_TRUE(file.close());
    std::ofstream(file.temporaryPath()) << "by name";
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(fileText(target), "by name");
}

// Each step that fails says so with the system's reason and leaves no temporary file.
TEST_F(WholeFileTest, FailuresLeaveNothingBehind)
{
    struct Case {
        const char* what;
        fs::path destination;
        int createError; // 0: created, and the commit fails with commitError
        int commitError;
    };
    fs::create_directory(folder.path() / "taken");
    std::ofstream(folder.path() / "taken" / "inside") << "keeps the directory from being replaced";
    const Case cases[] = {
        {"a missing folder", folder.path() / "missing" / "picture.png", ENOENT, 0},
        {"a file as the folder", folder.path() / "taken" / "inside" / "picture.png", ENOTDIR, 0},
        {"a full directory as the destination", folder.path() / "taken", EISDIR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vellmar::WholeFile file;
        const bool created = file.create(c.destination.native());
        EXPECT_EQ(created, c.createError == 0);
        EXPECT_EQ(file.error(), c.createError);
        EXPECT_EQ(file.folder(), c.destination.parent_path().string());
        if (created) {
            EXPECT_TRUE(file.write("bytes", 5));
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(file.error(), c.commitError);
        }
        EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"taken"});
    }
    vellmar::WholeFile bare;
    EXPECT_FALSE(bare.commit()) << "nothing was created";
}

// A write cut short by a file size limit fails the file; the destination keeps its old bytes.
TEST_F(WholeFileTest, AWriteBeyondTheSizeLimitFailsTheFile)
{
    constexpr rlim_t limit = 1000;
    std::ofstream(target) << "old";
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    vellmar::WholeFile file;
    const bool created = file.create(target.native());
    const std::string bytes(2 * limit, 'x');
    const bool written = file.write(bytes.data(), bytes.size());
    const int writeError = file.error();
    const bool committed = file.commit();

    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(created);
    EXPECT_FALSE(written);
    EXPECT_EQ(writeError, EFBIG);
    EXPECT_FALSE(committed);
    EXPECT_EQ(fileText(target), "old");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"picture.png"});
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
        close(listening); // the socket file stays
    return bound;
}

// An existing destination that is no regular file, nor a link to one, is refused before anything
// is written: create() fails naming its kind, nothing appears beside it, and it stays as it was.
// Device nodes are made only by root; a link to /dev/null stands for a device elsewhere.
TEST_F(WholeFileTest, RefusesWhatIsNoRegularFile)
{
    struct Case {
        const char* what;
        bool (*make)(const fs::path& at, const fs::path& folder);
        const char* reason;
        int error;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a directory", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); },
         "it is a directory, not a regular file", EISDIR, false},
        {"a FIFO", [](const fs::path& at, const fs::path&) { return mkfifo(at.c_str(), 0600) == 0; },
         "it is a FIFO, not a regular file", EINVAL, false},
        {"a socket", [](const fs::path& at, const fs::path&) { return makeSocket(at); },
         "it is a socket, not a regular file", EINVAL, false},
        {"a character device",
         [](const fs::path& at, const fs::path&) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "it is a character device, not a regular file", EINVAL, true},
        {"a block device",
         [](const fs::path& at, const fs::path&) { return mknod(at.c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0; },
         "it is a block device, not a regular file", EINVAL, true},
        {"a link to /dev/null", [](const fs::path& at, const fs::path&) { return symlink("/dev/null", at.c_str()) == 0; },
         "it is a link to a character device, not a regular file", EINVAL, false},
        {"a link to a FIFO",
         [](const fs::path& at, const fs::path& folder) {
             return mkfifo((folder / "fifo").c_str(), 0600) == 0 && symlink("fifo", at.c_str()) == 0;
         },
         "it is a link to a FIFO, not a regular file", EINVAL, false},
        {"a link to a directory",
         [](const fs::path& at, const fs::path& folder) {
             return fs::create_directory(folder / "inside") && symlink("inside", at.c_str()) == 0;
         },
         "it is a link to a directory, not a regular file", EISDIR, false},
        {"a link to a missing file",
         [](const fs::path& at, const fs::path&) { return symlink("nothing-here", at.c_str()) == 0; },
         "it is a link to a missing file", ENOENT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) {
            std::printf("not tried without root, who alone makes device nodes: %s\n", c.what);
            continue;
        }
        vellmar::support::TemporaryDirectory place{"vellmar-refused"};
        const fs::path destination = place.path() / "out.dat";
        ASSERT_TRUE(c.make(destination, place.path()));
        const std::vector<std::string> before = entries(place.path());
        const mode_t kind = kindAt(destination);

        EXPECT_EQ(vellmar::refusalFor(destination.native()), c.reason);
        vellmar::WholeFile file;
        EXPECT_FALSE(file.create(destination.native()));
        EXPECT_TRUE(file.refused());
        EXPECT_EQ(file.reason(), c.reason);
        EXPECT_EQ(file.error(), c.error);
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(entries(place.path()), before);
        EXPECT_EQ(kindAt(destination), kind);
    }
}

// A destination that is missing or a regular file is no refusal; nor is a link to one.
TEST_F(WholeFileTest, RefusesNothingWritable)
{
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink("picture.png", (folder.path() / "link").c_str()), 0);
    for (const fs::path& path : {target, folder.path() / "link", folder.path() / "new.png"})
        EXPECT_EQ(vellmar::refusalFor(path.native()), "") << path;
}

// Through a link, or a chain of them, the file the link leads to is replaced whole: its temporary
// file lies beside it, not beside the link, and the link stays a link, to the same name.
TEST_F(WholeFileTest, ALinkLeadsToTheFileItReplaces)
{
    const fs::path real = folder.path() / "maps" / "map1.dat";
    fs::create_directories(real.parent_path());
    fs::create_directories(folder.path() / "links");
    std::ofstream(real) << "old";
    const fs::path link = folder.path() / "links" / "floor.dat";
    const fs::path linkToLink = folder.path() / "chain.dat";
    ASSERT_EQ(symlink("../maps/map1.dat", link.c_str()), 0);
    ASSERT_EQ(symlink("links/floor.dat", linkToLink.c_str()), 0);
    for (const bool byName : {false, true}) {
        for (const fs::path& through : {link, linkToLink}) {
            SCOPED_TRACE(through.string() + (byName ? " by name" : ""));
            const std::string text = through.filename().string() + (byName ? " by name" : "");
            vellmar::WholeFile file;
            ASSERT_TRUE(file.create(through.native())) << file.reason();
            EXPECT_EQ(file.folder(), real.parent_path().string());
            EXPECT_EQ(entries(real.parent_path()).size(), 2u) << "the temporary file beside the target";
            if (byName) {
                ASSERT_TRUE(file.close());
                std::ofstream(file.temporaryPath()) << text;
            } else {
                ASSERT_TRUE(file.write(text.data(), text.size()));
            }
            ASSERT_TRUE(file.commit()) << file.reason();
            EXPECT_EQ(fileText(real), text);
            EXPECT_EQ(kindAt(link), S_IFLNK);
            EXPECT_EQ(fs::read_symlink(link), "../maps/map1.dat");
            EXPECT_EQ(kindAt(linkToLink), S_IFLNK);
            EXPECT_EQ(entries(real.parent_path()), std::vector<std::string>{"map1.dat"});
            EXPECT_EQ(entries(folder.path() / "links"), std::vector<std::string>{"floor.dat"});
        }
    }
}

// A replaced file keeps its permission bits (set-user-ID and set-group-ID are not carried over to
// the new bytes), where a new file gets those of any new file; root also keeps its owner and
// group, which only root may give away.
TEST_F(WholeFileTest, AReplacedFileKeepsItsModeAndOwner)
{
    struct Case {
        mode_t before;
        mode_t after;
    };
    const Case cases[] = {{0600, 0600}, {0640, 0640}, {0755, 0755}, {0444, 0444}, {04755, 0755}, {0602, 0602}};
    for (const Case& c : cases) {
        for (const bool byName : {false, true}) {
            SCOPED_TRACE(std::to_string(c.before) + (byName ? " by name" : ""));
            fs::remove(target);
            std::ofstream(target) << "old";
            ASSERT_EQ(chmod(target.c_str(), c.before), 0);
            constexpr uid_t someoneElse = 4321;
            const bool root = geteuid() == 0;
            if (root) {
                ASSERT_EQ(chown(target.c_str(), someoneElse, someoneElse), 0);
                ASSERT_EQ(chmod(target.c_str(), c.before), 0); // chown clears set-user-ID
            }
            vellmar::WholeFile file;
            ASSERT_TRUE(file.create(target.native()));
            if (byName) {
                ASSERT_TRUE(file.close());
                std::ofstream(file.temporaryPath()) << "new";
            } else {
                ASSERT_TRUE(file.write("new", 3));
            }
            ASSERT_TRUE(file.commit()) << file.reason();
            EXPECT_EQ(fileText(target), "new");
            EXPECT_EQ(modeOf(target), c.after);
            if (root) {
                struct stat status {};
                ASSERT_EQ(stat(target.c_str(), &status), 0);
                EXPECT_EQ(status.st_uid, someoneElse);
                EXPECT_EQ(status.st_gid, someoneElse);
            }
        }
    }
    const fs::path fresh = folder.path() / "fresh.png";
    vellmar::WholeFile file;
    ASSERT_TRUE(file.create(fresh.native()));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(modeOf(fresh), 0666 & ~currentUmask());
}

// Every name the file system takes works, up to its longest: the hidden temporary name is cut to
// fit, at a whole character, and stays unique and hidden; a name beyond the limit fails as the
// system says.
TEST_F(WholeFileTest, NamesUpToTheFileSystemsLimitWork)
{
    const long longest = pathconf(folder.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 16);
    struct Case {
        std::size_t length; // bytes
        const char* piece;  // repeated, then cut to length
    };
    const Case cases[] = {
        {32, "a"},
        {std::size_t(longest) - 8, "b"}, // the longest whose temporary name needs no cut
        {std::size_t(longest) - 7, "c"},
        {std::size_t(longest) - 1, "d"},
        {std::size_t(longest), "e"},
        {std::size_t(longest) / 2 * 2, "\xc3\xa9"}, // two-byte characters, cut between two of them
    };
    for (const Case& c : cases) {
        std::string name;
        while (name.size() < c.length)
            name += c.piece;
        name.resize(c.length);
        SCOPED_TRACE(std::to_string(c.length) + " bytes of " + c.piece);
        const fs::path destination = folder.path() / name;
        {
            vellmar::WholeFile file;
            ASSERT_TRUE(file.create(destination.native())) << file.reason();
            const std::vector<std::string> during = entries(folder.path());
            ASSERT_EQ(during.size(), 1u);
            const std::string& temporary = during.front();
            EXPECT_LE(temporary.size(), std::size_t(longest));
            EXPECT_EQ(temporary.front(), '.');
            EXPECT_EQ(temporary.compare(1, temporary.size() - 8, name, 0, temporary.size() - 8), 0) << temporary;
            // Whole characters only: where the name is cut, the next byte starts a character of UTF-8.
            const std::size_t kept = temporary.size() - 8;
            if (kept < name.size()) {
                EXPECT_NE(static_cast<unsigned char>(name[kept]) & 0xc0, 0x80) << temporary;
            }
            EXPECT_EQ(entries(folder.path() / temporary), std::vector<std::string>{name});
            ASSERT_TRUE(file.write("long", 4));
            ASSERT_TRUE(file.commit()) << file.reason();
            EXPECT_EQ(entries(folder.path()), std::vector<std::string>{name});
            EXPECT_EQ(fileText(destination), "long");
            fs::remove(destination);
        }
    }
    vellmar::WholeFile file;
    const fs::path tooLong = folder.path() / std::string(std::size_t(longest) + 1, 'f');
    EXPECT_FALSE(file.create(tooLong.native()));
    EXPECT_EQ(file.error(), ENAMETOOLONG);
    EXPECT_TRUE(entries(folder.path()).empty());
}

// A file written by name from the private folder: hidden and private while it is written, and
// reached through the folder itself, so that another process renaming the folder and putting a
// folder of its own in its place, with a link to a victim file under the file's name, changes
// nothing: the writer still writes the private file, the commit moves it to the destination, and
// the victim keeps its bytes.
TEST_F(WholeFileTest, AFileWrittenByNameInAPrivateFolder)
{
    const fs::path victim = folder.path() / "victim.txt";
    std::ofstream(victim) << "the victim's own bytes";
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "the folder swapped" : "left alone");
        vellmar::WholeFile file;
        ASSERT_TRUE(file.create(target.native())) << file.reason();
        ASSERT_TRUE(file.close());
        std::vector<std::string> names = entries(folder.path());
        ASSERT_EQ(names.size(), swapped ? 3u : 2u);
        const fs::path privateFolder = folder.path() / names.front(); // a dot sorts first
        EXPECT_TRUE(names.front().starts_with(".picture.png.")) << names.front();
        EXPECT_EQ(kindAt(privateFolder), S_IFDIR);
        EXPECT_EQ(modeOf(privateFolder), 0700u);
        EXPECT_EQ(entries(privateFolder), std::vector<std::string>{"picture.png"});
        EXPECT_TRUE(file.temporaryPath().starts_with("/proc/self/fd/") || !fs::exists("/proc/self/fd"))
            << file.temporaryPath();
        const fs::path moved = folder.path() / "moved-away";
        if (swapped) {
            fs::rename(privateFolder, moved);
            fs::create_directory(privateFolder);
            ASSERT_EQ(symlink(victim.c_str(), (privateFolder / "picture.png").c_str()), 0);
        }
        std::ofstream(file.temporaryPath()) << "by name";
        ASSERT_TRUE(file.commit()) << file.reason();
        EXPECT_EQ(fileText(target), "by name");
        EXPECT_EQ(kindAt(target), S_IFREG);
        EXPECT_EQ(fileText(victim), "the victim's own bytes");
        if (swapped) {
            EXPECT_EQ(kindAt(privateFolder / "picture.png"), S_IFLNK) << "the stranger's folder is left alone";
            fs::remove_all(privateFolder);
            fs::remove(moved);
        }
        EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"picture.png", "victim.txt"}));

        ASSERT_TRUE(file.create(target.native()));
        file.discard();
        EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"picture.png", "victim.txt"}));
        EXPECT_EQ(fileText(target), "by name");
    }
}

} // namespace
