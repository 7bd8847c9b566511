// The Windows screensaver's settings: the defaults both savers share, the pacing, the view and
// the settings dialog's text forms.
#include "programs/winsaver/saverSettings.h"
#include "saver/saverDefaults.h"

#include <gtest/gtest.h>

#include <string>

using namespace vellmar;

namespace {

// Compares the default settings with the constants in saverDefaults.h, then checks how settings
// turn into a frame delay and a view, and how the dialog's texts are read and written. The tests
// share no state, so their order does not matter.
TEST(WinSaverSettings, DefaultsArePacedAsVellmarSaver)
{
    const WinSaverSettings settings = defaultWinSaverSettings();
    EXPECT_EQ(settings.stepsPerSecond, defaultSaverStepsPerSecond);
    EXPECT_EQ(frameDelayMicroseconds(settings), defaultFrameDelayMicroseconds);
    EXPECT_FALSE(settings.showFrameRate);
    EXPECT_FALSE(settings.fillScreen);
    EXPECT_EQ(viewFitOf(settings), ViewFit::demo) << "the demo's view unless asked";
    WinSaverSettings uncapped = settings;
    // A cap of 0 means no cap and gives no delay; it needs its own path, as a delay cannot be had
    // by dividing by it.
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
    const Case cases[] = {
        {"0", true, 0}, {"30", true, 30}, {"1000", true, 1000}, {"1001", false, 0}, {"", false, 0},
        {"-1", false, 0}, {"+5", false, 0}, {"30.5", false, 0}, {"30 ", false, 0}, {"99999999999", false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        // No row expects -1, so a parse that reports success without storing a number is caught.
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
    // One third has no finite decimal form: cut to 0.333333 it would read back as a different
    // double, and the comparison is exact.
    for (const double rate : {60.0, 0.001, 45.5, 1000.0, 1.0 / 3.0}) {
        const std::string text = formatStepsPerSecond(rate);
        EXPECT_EQ(std::stod(text), rate) << text;
    }
    EXPECT_EQ(formatStepsPerSecond(60.0), "60");
}

} // namespace
