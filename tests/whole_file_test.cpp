// The whole-file writer that frames, clips and maps go through: a hidden temporary file beside the
// destination with the mode of any new file, renamed over it only when every step went well, and
// nothing left behind otherwise.
#include "tools/wholeFile/wholeFile.h"

#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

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
    // Hidden, beside the destination, while it is written; the destination untouched meanwhile.
    const fs::path temporary = file.temporaryPath();
    EXPECT_EQ(temporary.parent_path(), folder.path());
    EXPECT_TRUE(temporary.filename().string().starts_with(".picture.png.")) << temporary;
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
        {"a full directory as the destination", folder.path() / "taken", 0, EISDIR},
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

} // namespace
