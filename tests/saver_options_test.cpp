// vellmar-saver's command line: the forms screensaver daemons pass (one dash or two, a value
// after a blank or an equals sign), window identifiers in hexadecimal or decimal, the refusals;
// and the settings file xscreensaver's dialog reads, whose every option the saver must take.
#include "programs/saver/saverOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace vellmar;

namespace {

// Checks parseSaverOptions from two sides. Rows of a table give hand-written command lines, one
// test per row, with the options or the part of the error each must yield. The settings test
// instead extracts the options from the XML file, assembles a command line from them and parses
// it, so a change to the file or to the parser that the other does not follow shows up. Two
// smaller tests hold the defaults and the usage text in place.
struct ParseCase {
    std::vector<const char*> arguments; // after the program name
    bool accepted;
    SaverOptions expected;              // when accepted
    const char* error;                  // part of the reason otherwise
};

// Applies one change to default options, so that a row states only what differs from them. The
// parameter is a plain function pointer, which a lambda converts to only if it captures nothing.
SaverOptions with(void (*change)(SaverOptions&))
{
    SaverOptions options;
    change(options);
    return options;
}

// Both number bases name the same window: 0x1a00007 is 27262983. Limits are tested from both sides
// where a row exists for each, such as a delay of 1000000 taken and 1000001 refused. When an
// option is repeated the last one counts, so cover followed by demo ends at the default options.
const ParseCase parseCases[] = {
    {{}, true, SaverOptions{}, ""},
    {{"-root"}, true, with([](SaverOptions& o) { o.root = true; }), ""},
    {{"--root"}, true, with([](SaverOptions& o) { o.root = true; }), ""},
    {{"-window-id", "0x1a00007"}, true, with([](SaverOptions& o) { o.windowId = 0x1a00007; }), ""},
    {{"--window-id", "27262983"}, true, with([](SaverOptions& o) { o.windowId = 27262983; }), ""},
    {{"--window-id=0X1A00007"}, true, with([](SaverOptions& o) { o.windowId = 0x1a00007; }), ""},
    {{"-rate", "120"}, true, with([](SaverOptions& o) { o.stepsPerSecond = 120.0; }), ""},
    {{"--rate=0.5"}, true, with([](SaverOptions& o) { o.stepsPerSecond = 0.5; }), ""},
    {{"-delay", "0"}, true, with([](SaverOptions& o) { o.frameDelayMicroseconds = 0; }), ""},
    {{"--delay", "1000000"}, true, with([](SaverOptions& o) { o.frameDelayMicroseconds = 1000000; }), ""},
    {{"-fps", "--root", "-delay", "20000"}, true,
     with([](SaverOptions& o) { o.showFps = true; o.root = true; o.frameDelayMicroseconds = 20000; }), ""},
    {{"-fit", "cover"}, true, with([](SaverOptions& o) { o.fit = ViewFit::cover; }), ""},
    {{"--fit=cover", "-fit=demo"}, true, SaverOptions{}, ""},
    {{"-h"}, true, with([](SaverOptions& o) { o.showHelp = true; }), ""},
    {{"--help"}, true, with([](SaverOptions& o) { o.showHelp = true; }), ""},
    {{"-window-id"}, false, {}, "-window-id needs a value (ID)"},
    {{"-window-id", "0"}, false, {}, "expected a window identifier"},
    {{"-window-id", "0x"}, false, {}, "expected a window identifier"},
    {{"-window-id", "-5"}, false, {}, "expected a window identifier"},
    {{"-window-id", "0x20000000"}, false, {}, "expected a window identifier"},
    {{"-window-id", "12 "}, false, {}, "expected a window identifier"},
    {{"-rate", "0"}, false, {}, "-rate: expected steps per second, a number from 0.001 to 1000, got '0'"},
    {{"-rate", "1001"}, false, {}, "-rate: expected steps per second"},
    {{"-delay", "1000001"}, false, {}, "-delay: expected microseconds"},
    {{"-delay", "+5"}, false, {}, "-delay: expected microseconds"},
    {{"-delay", "2.5"}, false, {}, "-delay: expected microseconds"},
    {{"-fps=1"}, false, {}, "-fps takes no value"},
    {{"-fit", "fill"}, false, {}, "-fit: expected demo or cover, got 'fill'"},
    {{"-fit"}, false, {}, "-fit needs a value (FIT)"},
    {{"root"}, false, {}, "unexpected argument 'root'"},
    {{"-window"}, false, {}, "unknown option '-window'"},
    {{"---root"}, false, {}, "unknown option '---root'"},
};

// GoogleTest finds this function through the namespace of ParseCase and prints a failing row with
// it, instead of the bytes of the struct. The quotes make a trailing blank visible, as in '12 '.
void PrintTo(const ParseCase& parse, std::ostream* stream)
{
    *stream << "vellmar-saver";
    for (const char* argument : parse.arguments)
        *stream << " '" << argument << "'";
}

// Adds nothing to the base class; it ties the parameter type to the tests declared with TEST_P.
class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheOptionsOrSaysWhy)
{
    const ParseCase& parse = GetParam();
    std::vector<const char*> argv = {"vellmar-saver"};
    argv.insert(argv.end(), parse.arguments.begin(), parse.arguments.end());
    SaverOptions options;
    std::string error;
    ASSERT_EQ(parseSaverOptions(int(argv.size()), argv.data(), options, error), parse.accepted) << error;
    if (!parse.accepted) {
        // The table may hold just the start or another part of the message, so this is a search
        // and not a comparison.
        EXPECT_NE(error.find(parse.error), std::string::npos) << error;
        // A refused row has no expected options, and what the parser left in options is not
        // examined.
        return;
    }
    // The fields are compared one by one: a field added to SaverOptions goes unchecked until it
    // gets a line here.
    EXPECT_EQ(options.windowId, parse.expected.windowId);
    EXPECT_EQ(options.root, parse.expected.root);
    EXPECT_EQ(options.stepsPerSecond, parse.expected.stepsPerSecond);
    EXPECT_EQ(options.frameDelayMicroseconds, parse.expected.frameDelayMicroseconds);
    EXPECT_EQ(options.showFps, parse.expected.showFps);
    EXPECT_EQ(options.showHelp, parse.expected.showHelp);
    EXPECT_EQ(options.fit, parse.expected.fit);
}

// Tests are numbered by row, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Saver, ParseTest, testing::ValuesIn(parseCases));

TEST(SaverOptionsTest, DefaultsPaceToThirtyFramesAndSixtyStepsASecond)
{
    const SaverOptions options;
    EXPECT_EQ(1'000'000 / options.frameDelayMicroseconds, 30);
    EXPECT_EQ(options.stepsPerSecond, 60.0);
    EXPECT_EQ(options.windowId, 0u);
    EXPECT_FALSE(options.root);
    EXPECT_EQ(options.fit, ViewFit::demo) << "the demo's view unless asked";
}

TEST(SaverOptionsTest, HelpNamesEveryOption)
{
    const std::string usage = saverUsage();
    // The placeholder is part of the searched text where there is one, so renaming ID or USEC in
    // the usage text fails here too.
    for (const char* option : {"-root", "-window-id ID", "-rate R", "-delay USEC", "-fit FIT", "-fps", "-help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // Measures each line up to its line break, then starts one past it. With breaks at 2 and 5,
    // the lengths are 2 - 0 = 2 and 5 - 3 = 2.
    for (std::size_t start = 0, end = 0; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
}

// A file that cannot be opened gives an empty string and no other sign, so the caller has to check
// for that.
std::string settingsFile()
{
    std::ifstream in(VELLMAR_SAVER_SETTINGS);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each option of xscreensaver's settings dialog, at its default value as the dialog writes it.
TEST(SaverOptionsTest, SettingsFileOptionsAreTakenAndItsDefaultsAreTheSaver)
{
    const std::string xml = settingsFile();
    ASSERT_FALSE(xml.empty()) << VELLMAR_SAVER_SETTINGS;
    // Captures id, arg and default, and matches only when the attributes stand in that order.
    // Excluding the closing bracket keeps a match inside one tag, while still letting it run over
    // line breaks.
    const std::regex number(R"re(<number\s+id="(\w+)"[^>]*\barg="([^"]*)"[^>]*\bdefault="([^"]*)")re");
    // Takes the arg or arg-set of the other controls. Leaving out values with a percent sign keeps
    // the numbers, already handled by the first expression, from being added a second time without
    // their value.
    const std::regex flag(R"re(\barg(?:-set)?="([^"%]*)")re");
    std::vector<std::string> arguments;
    int numbers = 0;
    for (auto match = std::sregex_iterator(xml.begin(), xml.end(), number); match != std::sregex_iterator(); ++match) {
        std::string argument = (*match)[2];
        // Puts the default where the percent sign stands: "--delay %" with a default of 20000
        // would become "--delay 20000". An arg without the sign makes replace throw, which fails
        // the test.
        argument.replace(argument.find('%'), 1, (*match)[3].str());
        std::istringstream words(argument);
        // Splits at blanks, since an option and its value have to reach the parser as two
        // arguments.
        for (std::string word; words >> word;)
            arguments.push_back(word);
        ++numbers;
    }
    // Without this count, an expression that no longer matched the file would let the test pass
    // with nothing checked about the numbers.
    EXPECT_EQ(numbers, 2) << "delay and rate";
    for (auto match = std::sregex_iterator(xml.begin(), xml.end(), flag); match != std::sregex_iterator(); ++match)
        arguments.push_back((*match)[1]);

    std::vector<const char*> argv = {"vellmar-saver"};
    // These pointers lead into the strings of arguments, which must not grow or change from here
    // until the parse is done.
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    SaverOptions options;
    std::string error;
    ASSERT_TRUE(parseSaverOptions(int(argv.size()), argv.data(), options, error)) << error;
    // The switches are all passed at once, whatever state their boxes start in, so they come out
    // on while the numbers below must equal the saver's defaults.
    EXPECT_TRUE(options.root) << "the daemon's window, through --root";
    EXPECT_TRUE(options.showFps);
    EXPECT_EQ(options.fit, ViewFit::cover) << "the dialog's fill-the-screen box";
    const SaverOptions defaults;
    EXPECT_EQ(options.frameDelayMicroseconds, defaults.frameDelayMicroseconds);
    EXPECT_EQ(options.stepsPerSecond, defaults.stepsPerSecond);
}

} // namespace
