// The screen's density read from the X resources or the screen's size, and the readout's height
// it gives.
#include "platform/screenDensity.h"

#include <gtest/gtest.h>

namespace {

using namespace vellmar;

TEST(ScreenDensity, ComesFromXftDpiElseTheScreensSize)
{
    struct Case {
        const char* resources;
        int widthPixels;
        int widthMillimetres;
        double expected;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 3840, 1016, 192.0},                   // the desktop's setting wins
        {"Xft.antialias:\t1\nXft.dpi:  144  \nXft.hinting:\t1\n", 0, 0, 144.0},
        {"*dpi:\t120\n", 0, 0, 120.0},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 0, 0, 192.0},           // the last, as xrdb merges
        {"Xft.dpi:\tlarge\n", 3840, 508, 192.0},                  // not a number: the size's 3840 / (508 / 25.4)
        {"Xft.dpi:\t5\n", 0, 0, referenceDotsPerInch},            // not a screen's: ignored
        {"Xft.dpis:\t192\n", 0, 0, referenceDotsPerInch},         // another resource
        {"", 1920, 508, 96.0},                                    // 1920 / (508 / 25.4)
        {"", 1920, 0, referenceDotsPerInch},                      // a server that knows no size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources);
        EXPECT_DOUBLE_EQ(dotsPerInch(c.resources, c.widthPixels, c.widthMillimetres), c.expected);
    }
}

TEST(ScreenDensity, ScalesTheReadoutFromAFifthDenserUp)
{
    struct Case {
        double dotsPerInch;
        int height;
    };
    // 15 x dpi / 96, rounded; kept at 15 below 1.2 x 96 = 115.2.
    const Case cases[] = {{72.0, 15}, {96.0, 15}, {100.0, 15}, {115.0, 15}, {120.0, 19}, {144.0, 23},
                          {192.0, 30}, {288.0, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dotsPerInch);
        EXPECT_EQ(scaledTextHeight(15, c.dotsPerInch), c.height);
    }
}

} // namespace
