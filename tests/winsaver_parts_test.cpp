// The Windows screensaver's parts that need no Windows: its command line as Windows writes it,
// the pointer's slack before a move ends it, and its settings' pacing, view and text forms.
#include "programs/winsaver/endingInput.h"
#include "programs/winsaver/saverArguments.h"
#include "programs/winsaver/saverSettings.h"
#include "saver/saverDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellmar;

namespace {

// Checks the screensaver's command line, pointer and settings code through plain function calls,
// with no window or display. The parsers run over tables of accepted and refused texts, each row
// traced by its input so that a failure names it. Expected results are read only for accepted
// rows; for refused ones the error text is checked instead. The pointer test depends on the order
// of its calls, because the watch remembers where it began.
struct ArgumentsCase {
    std::vector<const char*> arguments; // after the program's name
    bool valid;
    SaverMode mode;
    std::uint64_t window;
};

TEST(WinSaverArguments, WindowsFormsAreTakenAndOthersRefused)
{
    // Letter case and "-" or "/" make no difference, and a window follows a colon or stands as the
    // next argument. Preview needs a window other than 0, settings may have one, full screen takes
    // none. 18446744073709551615 is the largest 64-bit value, so the number one above it must be
    // refused rather than wrap to 0.
    const ArgumentsCase cases[] = {
        {{}, true, SaverMode::settings, 0},
        {{"/s"}, true, SaverMode::fullscreen, 0},
        {{"/S"}, true, SaverMode::fullscreen, 0},
        {{"-s"}, true, SaverMode::fullscreen, 0},
        {{"/p", "1234"}, true, SaverMode::preview, 1234},
        {{"/P:1234"}, true, SaverMode::preview, 1234},
        {{"/p", "18446744073709551615"}, true, SaverMode::preview, 18446744073709551615ull},
        {{"/c"}, true, SaverMode::settings, 0},
        {{"/c:66"}, true, SaverMode::settings, 66},
        {{"/C", "66"}, true, SaverMode::settings, 66},
        {{"/p"}, false, SaverMode::preview, 0},
        {{"/p", "0"}, false, SaverMode::preview, 0},
        {{"/p", "12x"}, false, SaverMode::preview, 0},
        {{"/p", "-5"}, false, SaverMode::preview, 0},
        {{"/p", "18446744073709551616"}, false, SaverMode::preview, 0},
        {{"/p:"}, false, SaverMode::preview, 0},
        {{"/s:1"}, false, SaverMode::fullscreen, 0},
        {{"/s", "1"}, false, SaverMode::fullscreen, 0},
        {{"/sx"}, false, SaverMode::fullscreen, 0},
        {{"/a"}, false, SaverMode::settings, 0},
        {{"s"}, false, SaverMode::settings, 0},
        {{"/"}, false, SaverMode::settings, 0},
        {{"/c", "5", "6"}, false, SaverMode::settings, 0},
    };
    for (const ArgumentsCase& test : cases) {
        // The parser gets the program's name first, as in main, so an empty row still passes a
        // count of 1.
        std::vector<const char*> argv{"vellmar.scr"};
        argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
        std::string trace;
        for (const char* argument : test.arguments)
            trace += std::string(argument) + " ";
        SCOPED_TRACE(trace);
        SaverArguments arguments;
        std::string error;
        // A wrong verdict ends the whole test here, since the checks below would then read results
        // that mean nothing.
        ASSERT_EQ(parseSaverArguments(int(argv.size()), argv.data(), arguments, error), test.valid) << error;
        if (test.valid) {
            EXPECT_EQ(arguments.mode, test.mode);
            EXPECT_EQ(arguments.window, test.window);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(WinSaverPointer, OnlyAMoveBeyondTheSlackFromTheFirstPlaceCounts)
{
    PointerWatch pointer;
    EXPECT_FALSE(pointer.movedFar(500, 400)); // the move Windows sends when the window appears
    // Exactly the slack on both axes at once still doesn't count, so each axis is judged by itself
    // and the limit belongs to the slack.
    EXPECT_FALSE(pointer.movedFar(500 + pointerSlack, 400 - pointerSlack));
    EXPECT_FALSE(pointer.movedFar(500, 400));
    EXPECT_TRUE(pointer.movedFar(500 + pointerSlack + 1, 400));
    // A fresh watch takes (0, 0) as its first place; the move then goes up, which shows that
    // negative distances count by their size.
    PointerWatch other;
    other.movedFar(0, 0);
    EXPECT_TRUE(other.movedFar(0, -pointerSlack - 1));
}

TEST(WinSaverSettings, DefaultsArePacedAsVellmarSaver)
{
    const WinSaverSettings settings = defaultWinSaverSettings();
    EXPECT_EQ(settings.stepsPerSecond, defaultSaverStepsPerSecond);
    EXPECT_EQ(frameDelayMicroseconds(settings), defaultFrameDelayMicroseconds);
    EXPECT_FALSE(settings.showFrameRate);
    EXPECT_FALSE(settings.fillScreen);
    EXPECT_EQ(viewFitOf(settings), ViewFit::demo) << "the demo's view unless asked";
    // A cap of 0 stands for no cap, so the delay must be 0 and not the result of dividing by it.
    WinSaverSettings uncapped = settings;
    uncapped.maxFramesPerSecond = 0;
    EXPECT_EQ(frameDelayMicroseconds(uncapped), 0);
}

TEST(WinSaverSettings, FillingTheScreenIsTheCoverView)
{
    WinSaverSettings settings = defaultWinSaverSettings();
    settings.fillScreen = true;
    EXPECT_EQ(viewFitOf(settings), ViewFit::cover);
}

TEST(WinSaverSettings, FrameCapIsAWholeNumberWithinItsRange)
{
    struct Case {
        const char* text;
        bool valid;
        int framesPerSecond;
    };
    // Both ends of the range, 0 and 1000, are accepted and 1001 is not. Signs, fractions and
    // trailing spaces are refused even where a number could be read from the start, and
    // 99999999999 doesn't fit an int.
    const Case cases[] = {
        {"0", true, 0}, {"30", true, 30}, {"1000", true, 1000}, {"1001", false, 0}, {"", false, 0},
        {"-1", false, 0}, {"+5", false, 0}, {"30.5", false, 0}, {"30 ", false, 0}, {"99999999999", false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        // Starts at a value no row expects, so a parser that accepts "0" without storing it is
        // noticed.
        int framesPerSecond = -1;
        std::string error;
        EXPECT_EQ(parseFrameCap(test.text, framesPerSecond, error), test.valid);
        if (test.valid)
            EXPECT_EQ(framesPerSecond, test.framesPerSecond);
        else
            EXPECT_NE(error.find(test.text), std::string::npos) << error;
    }
}

TEST(WinSaverSettings, RateTextReadsBackAsTheSameNumber)
{
    // Compared exactly, not nearly: 1.0 / 3.0 has no finite decimal form, so its text needs enough
    // digits to lead back to the same double.
    for (const double rate : {60.0, 0.001, 45.5, 1000.0, 1.0 / 3.0}) {
        const std::string text = formatStepsPerSecond(rate);
        EXPECT_EQ(std::stod(text), rate) << text;
    }
    // Reading back alone would also allow "60.000000"; this asks for the short form.
    EXPECT_EQ(formatStepsPerSecond(60.0), "60");
}

} // namespace
