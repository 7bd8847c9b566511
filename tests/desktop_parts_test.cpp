// The pure parts of what a desktop sees: the screen's density read from the X resources or the
// screen's size, the readout's height it gives, and the icon's drawing in pixels and in SVG.
#include "icon/iconDrawing.h"
#include "platform/programVersion.h"
#include "platform/screenDensity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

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

TEST(ProgramVersion, IsTheProjects)
{
    EXPECT_EQ(versionLine("vellmar-maps"), std::string("vellmar-maps ") + VELLMAR_VERSION + "\n");
}

std::uint32_t pixel(const IconPicture& picture, int x, int y)
{
    return picture.argb[std::size_t(y) * std::size_t(picture.size) + std::size_t(x)];
}

int brightness(std::uint32_t argb)
{
    return int((argb >> 16) & 0xff) + int((argb >> 8) & 0xff) + int(argb & 0xff);
}

// At 16 pixels the ripple still shows: a light drop in the middle, a darker trough round it,
// a light crest beyond; the water is lit at the top-left and deep at the bottom-right.
TEST(IconDrawing, SmallSizesShowTheRipple)
{
    for (const int size : {16, 22, 24, 32}) {
        SCOPED_TRACE(size);
        const IconPicture icon = paintIcon(size);
        ASSERT_EQ(icon.argb.size(), std::size_t(size * size));
        for (const std::uint32_t argb : icon.argb)
            EXPECT_EQ(argb >> 24, 0xffu) << "opaque";
        // Outwards from the middle along its row: the drop, then a trough darker by far, then a
        // crest lighter by far than the trough.
        const int middle = size / 2;
        const int drop = brightness(pixel(icon, middle, middle));
        int trough = drop;
        int crest = 0;
        for (int x = middle; x < size; ++x) {
            const int here = brightness(pixel(icon, x, middle));
            if (crest == 0 && here < trough)
                trough = here;
            else if (here > trough + 100)
                crest = std::max(crest, here);
        }
        EXPECT_GT(drop, trough + 150);
        EXPECT_GT(crest, trough + 100);
        EXPECT_GT(brightness(pixel(icon, 0, 0)), brightness(pixel(icon, size - 1, size - 1)) + 100);
    }
}

TEST(IconDrawing, SvgHoldsTheSameShapes)
{
    const std::string svg = iconSvg();
    EXPECT_TRUE(svg.starts_with("<?xml")) << svg;
    EXPECT_NE(svg.find("viewBox=\"0 0 128 128\""), std::string::npos);
    EXPECT_NE(svg.find("<circle cx=\"64\" cy=\"64\" r=\"32.64\""), std::string::npos) << svg; // 0.255 x 128
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

} // namespace
