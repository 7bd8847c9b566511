// vellmar-saver-setup's edit of xscreensaver's settings text: the entry added at the end of the
// list, an older entry for the saver replaced where it stands, a new user's list taken from the
// defaults, and the mode and selection for --only.
#include "programs/saverSetup/xscreensaverSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vellmar;

// An excerpt of xscreensaver's app-defaults file, as Debian ships it.
const std::string appDefaults = "*mode:\t\t\trandom\n"
                                "*programs:\t\t\t\t\t\t\t\t      \\\n"
                                "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                                "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
                                "  GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\n"
                                "\n"
                                "*hacks.antinspect.name:     Ant Inspect\n";

const std::string entry = "  GL: \"Vellmar\" vellmar-saver --root  \\n";

TEST(SaverSetup, DefaultsListIsTheProgramsResource)
{
    const auto programs = defaultPrograms(appDefaults);
    ASSERT_TRUE(programs);
    EXPECT_EQ(*programs, "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                         "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                         "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
                         "  GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\n");
    EXPECT_FALSE(defaultPrograms("*mode: random\n"));
}

TEST(SaverSetup, EntryNamesTheSaverAndQuotesAPathForTheShell)
{
    EXPECT_EQ(saverEntry("vellmar-saver"), "GL: \"Vellmar\" vellmar-saver --root");
    EXPECT_EQ(saverEntry("/opt/my water/vellmar-saver"), "GL: \"Vellmar\" '/opt/my water/vellmar-saver' --root");
    EXPECT_EQ(saverEntry("/opt/it's/vellmar-saver"), "GL: \"Vellmar\" '/opt/it'\\''s/vellmar-saver' --root");
}

TEST(SaverSetup, SettingsGetTheEntry)
{
    struct Case {
        const char* name;
        std::string settings;
        bool onlyOne;
        std::string expected;
        int index;
        bool added;
    };
    const std::string list = "programs:\t\t\\\n"
                             "\t\tmaze --root\t\\n\\\n"
                             "  GL: \t\tsuperquadrics --root\t\\n\n";
    const std::string defaults = *defaultPrograms(appDefaults);
    const Case cases[] = {
        // A new user: the defaults' four entries, then the saver's as the fifth (index 4).
        {"no file", "", false,
         "programs:\t\t\t\t\t\t\t\t      \\\n" + defaults.substr(0, defaults.size() - 1) + "\\\n" + entry + "\n", 4, true},
        {"a list of two", "timeout:\t0:10:00\n" + list + "lock:\t\tFalse\n", false,
         "timeout:\t0:10:00\nprograms:\t\t\\\n\t\tmaze --root\t\\n\\\n  GL: \t\tsuperquadrics --root\t\\n\\\n" + entry
             + "\nlock:\t\tFalse\n",
         2, true},
        // The README's old line, without the name: replaced where it stands, its index kept.
        {"an entry without the name",
         "programs:\t\t\\\n  GL: vellmar-saver --root \\n\\\n\t\tmaze --root\t\\n\n", false,
         "programs:\t\t\\\n" + entry + "\\\n\t\tmaze --root\t\\n\n", 0, false},
        {"a disabled entry by path",
         "programs:\t\t\\\n\t\tmaze --root\t\\n\\\n- GL: \"Water\" /opt/x/vellmar-saver --root \\n\n", false,
         "programs:\t\t\\\n\t\tmaze --root\t\\n\\\n" + entry + "\n", 1, false},
        {"only one", "mode:\t\trandom\nselected:\t\t7\n" + list, true,
         "mode:\t\tone\nselected:\t\t2\nprograms:\t\t\\\n\t\tmaze --root\t\\n\\\n  GL: \t\tsuperquadrics --root\t\\n\\\n"
             + entry + "\n",
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsChange change = withSaver(c.settings, c.settings.empty() ? defaults : "", "vellmar-saver", c.onlyOne);
        EXPECT_EQ(change.text, c.expected);
        EXPECT_EQ(change.index, c.index);
        EXPECT_EQ(change.added, c.added);
        // A second run finds the entry and changes nothing.
        const SettingsChange again = withSaver(change.text, "", "vellmar-saver", c.onlyOne);
        EXPECT_EQ(again.text, change.text);
        EXPECT_FALSE(again.added);
    }
}

} // namespace
