// The icon's drawing in pixels at the small sizes, and in SVG.
#include "icon/iconDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using namespace vellmar;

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
