// Where a program finds its data and its modules: from its own executable for an installation
// (any prefix, any install folder), from the build tree only for the build tree's own binary,
// known by its file rather than its path.
#include "platform/programLayout.h"
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using vellmar::ProgramLayout;

TEST(ProgramLayout, InstalledFoldersLieBesideTheExecutable)
{
    struct Case {
        const char* what;
        // In order: the data and module folders relative to the executable's folder, then the
        // build tree's own binary, data folder and module folder, empty where there is no build
        // tree.
        ProgramLayout layout;
        const char* executable;
        const char* data;
        const char* modules;
    };
    // None of these paths needs to exist. The relative folder is joined to the executable's own
    // folder and the dots are resolved: /opt/v/bin with ../share/vellmar gives
    // /opt/v/share/vellmar. A result with dots left in would fail, since paths compare by their
    // text.
    const Case cases[] = {
        {"a program in bin", {"../share/vellmar", "../lib/vellmar", "", "", ""}, "/opt/v/bin/vellmar-render",
         "/opt/v/share/vellmar", "/opt/v/lib/vellmar"},
        {"a multiarch library folder", {"../share/vellmar", "../lib/x86_64-linux-gnu/vellmar", "", "", ""},
         "/usr/bin/vellmar-render", "/usr/share/vellmar", "/usr/lib/x86_64-linux-gnu/vellmar"},
        {"a screensaver's folder", {"../../share/vellmar", "../../lib/vellmar", "", "", ""},
         "/home/u/v/libexec/xscreensaver/vellmar-saver", "/home/u/v/share/vellmar", "/home/u/v/lib/vellmar"},
        {"a build path that is not this file", {"../share/vellmar", "../lib/vellmar", "/nowhere/vellmar-render",
         "/nowhere/run", "/nowhere/tools"}, "/tmp/moved/bin/vellmar-render", "/tmp/moved/share/vellmar",
         "/tmp/moved/lib/vellmar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vellmar::dataDirectory(c.layout, c.executable), fs::path(c.data));
        EXPECT_EQ(vellmar::moduleDirectory(c.layout, c.executable), fs::path(c.modules));
    }
}

TEST(ProgramLayout, OnlyTheBuildTreesOwnBinaryUsesTheBuildTree)
{
    vellmar::support::TemporaryDirectory scratch;
    const fs::path built = scratch.path() / "build" / "vellmar-render";
    const fs::path linked = scratch.path() / "link-to-build";
    const fs::path copy = scratch.path() / "prefix" / "bin" / "vellmar-render";
    fs::create_directories(built.parent_path());
    fs::create_directories(copy.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the copy is made.
    std::ofstream(built) << "program";
    // Same bytes but another file: a check by content would wrongly take the copy for the build
    // tree's binary.
    fs::copy_file(built, copy);
    fs::create_symlink(built, linked);

    // Named so that the pointer taken from it stays valid as long as the layout is used.
    const std::string builtText = built.string();
    const ProgramLayout layout{"../share/vellmar", "../lib/vellmar", builtText.c_str(), "/build/run", "/build/tools"};
    const ProgramLayout release{"../share/vellmar", "../lib/vellmar", "", "", ""};

    EXPECT_EQ(vellmar::dataDirectory(layout, built), fs::path("/build/run"));
    EXPECT_EQ(vellmar::moduleDirectory(layout, built), fs::path("/build/tools"));
    EXPECT_EQ(vellmar::dataDirectory(layout, linked), fs::path("/build/run")) << "the same file by another name";
    EXPECT_EQ(vellmar::dataDirectory(layout, copy), scratch.path() / "prefix" / "share" / "vellmar");
    EXPECT_EQ(vellmar::moduleDirectory(layout, copy), scratch.path() / "prefix" / "lib" / "vellmar");
    // With no build binary in the layout even this file counts as installed: from build,
    // ../share/vellmar leads to the share folder beside it.
    EXPECT_EQ(vellmar::dataDirectory(release, built), scratch.path() / "share" / "vellmar");
}

TEST(ProgramLayout, TheRunningProgramIsThisTest)
{
    const fs::path self = vellmar::executablePath();
    ASSERT_TRUE(self.is_absolute()) << self;
    // Tied to the name of the test's executable; renaming that target means changing this line.
    EXPECT_EQ(self.filename(), "program_layout_test");
    EXPECT_TRUE(fs::is_regular_file(self));
}

} // namespace
