// Where both screensavers find their maps: the first folder of their list that holds both as
// files, and when none does, the words for why (the first folder that holds something else under
// a map's name, or the folders looked in), on real folders, files and a named pipe.
#include "saver/saverMaps.h"
#include "support/scratchDirectory.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>

namespace vellmar {
namespace {

namespace fs = std::filesystem;

// Lays out real folders in a scratch directory and asks findSaverMaps to choose among them. The
// fixture makes one folder with both maps, an empty one, and one where a named pipe has the name
// of map1.dat; a fourth path is never created. One test expects a folder and no error, the other
// expects no folder and the exact text of the error.
void writeFile(const fs::path& path)
{
    std::ofstream(path) << "map";
}

class SaverMaps : public testing::Test {
protected:
    void SetUp() override
    {
        for (const fs::path& folder : {whole, empty, piped})
            fs::create_directory(folder);
        writeFile(whole / "map1.dat");
        writeFile(whole / "map2.dat");
        // With an ordinary map2.dat beside it, the pipe is the only thing that rules this folder
        // out.
        writeFile(piped / "map2.dat");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the pipe.
        ASSERT_EQ(mkfifo((piped / "map1.dat").c_str(), 0600), 0);
    }

    // Must stay above the paths: members are initialised in the order of their declaration, and
    // each path is built from scratch.path().
    support::TemporaryDirectory scratch{"vellmar-saver-maps"};
    const fs::path whole = scratch.path() / "whole";
    const fs::path empty = scratch.path() / "empty";
    const fs::path piped = scratch.path() / "piped";
    const fs::path missing = scratch.path() / "missing";
};

TEST_F(SaverMaps, TheFirstFolderThatHoldsBothAsFiles)
{
    struct Case {
        const char* what;
        // The list does not own its paths. Their array lives as long as the cases built in place
        // below, so a Case copied out of that scope would dangle.
        std::initializer_list<fs::path> folders;
        std::optional<fs::path> found;
    };
    const Case cases[] = {
        {"alone", {whole}, whole},
        {"after one without maps and an empty path", {empty, fs::path(), whole}, whole},
        {"after one with a pipe", {piped, whole}, whole},
        {"before another", {whole, piped}, whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(findSaverMaps(c.folders, error), c.found);
        // Folders passed over on the way, even the one with the pipe, leave no error once a later
        // one is found.
        EXPECT_EQ(error, "");
    }
}

TEST_F(SaverMaps, NoneSaysWhy)
{
    const std::string pipeReason = "cannot use the maps in " + piped.string() + ": map1.dat is a named pipe";
    struct Case {
        const char* what;
        std::initializer_list<fs::path> folders;
        std::string error;
    };
    const Case cases[] = {
        {"one folder without them", {empty}, "map1.dat and map2.dat are not in " + empty.string()},
        {"two folders without them", {empty, missing},
         "map1.dat and map2.dat are not in " + empty.string() + " or " + missing.string()},
        {"a pipe under a map's name, alone", {piped}, pipeReason},
        {"a pipe under a map's name, named before an empty folder", {empty, piped}, pipeReason},
        {"only empty paths", {fs::path(), fs::path()}, "map1.dat and map2.dat are not in any folder known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(findSaverMaps(c.folders, error), std::nullopt);
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace vellmar
