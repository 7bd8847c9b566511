// Pixel tests with tolerances for the rounding of texture filtering and blending.
#include "harness/pictureMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace vellmar::x11 {

namespace {

// Reduces pictures to a few numbers that tests can compare with limits. Single pixels are
// classified first, and shares, masks and counts are built on that; the black test also keeps the
// background out of the calm colours. Those two colours, taken from a picture of flat water, are
// then handed to disturbance, which measures how far the pixels of a box stray from the blend
// between them.
constexpr int blackLimit = 16;     // brightest channel of a pixel that counts as background
// The floor's own colours lie well to either side before blending: the line sums to 230, the
// ground to 690.
constexpr int darkLimit = 3 * 128; // channel sum below which a colour of the plane counts as dark
constexpr double offBlendLimit = 20.0; // channel distance from the calm blend that counts as a tint

int brightest(const Colour& colour)
{
    return std::max({colour.red, colour.green, colour.blue});
}

std::uint32_t key(const Colour& colour)
{
    // One byte per channel, so (1, 2, 3) becomes 0x010203: a key that std::map can order and
    // fromKey can take apart again.
    return std::uint32_t(colour.red) << 16 | std::uint32_t(colour.green) << 8 | colour.blue;
}

Colour fromKey(std::uint32_t value)
{
    return {std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

// Largest channel distance from the colour to the segment between the two calm colours.
double distanceFromBlend(const Colour& colour, const CalmColours& calm)
{
    const double from[3] = {double(calm.line.red), double(calm.line.green), double(calm.line.blue)};
    const double to[3] = {double(calm.ground.red), double(calm.ground.green), double(calm.ground.blue)};
    const double point[3] = {double(colour.red), double(colour.green), double(colour.blue)};
    // Projects the colour onto the line through both calm colours; length is the squared length of
    // the segment, so along / length is the position on it.
    double along = 0.0;
    double length = 0.0;
    for (int i = 0; i < 3; ++i) {
        along += (to[i] - from[i]) * (point[i] - from[i]);
        length += (to[i] - from[i]) * (to[i] - from[i]);
    }
    // Clamping keeps the nearest point between the two colours, and equal calm colours give 0
    // instead of a division by zero. With the line at (0, 0, 0), the ground at (100, 100, 100) and
    // the colour (40, 40, 100), t is 18000 / 30000 = 0.6, the nearest point is (60, 60, 60) and
    // the distance is 40, which counts as a tint.
    const double t = length > 0.0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
    double distance = 0.0;
    for (int i = 0; i < 3; ++i)
        distance = std::max(distance, std::fabs(point[i] - (from[i] + t * (to[i] - from[i]))));
    return distance;
}

} // namespace

bool isBlack(const Colour& colour)
{
    return brightest(colour) < blackLimit;
}

bool isWeaveWhite(const Colour& colour)
{
    // Exact on purpose of the comparison: (255, 255, 254) does not count.
    return colour.red == 255 && colour.green == 255 && colour.blue == 255;
}

template <typename Test>
double shareOf(const Picture& picture, Test test)
{
    // An empty picture has a share of 0 for any test, so a caller waiting for a share to vanish
    // must check for emptiness itself, as waitUntilDrawn does.
    if (picture.empty())
        return 0.0;
    const auto count = std::count_if(picture.pixels.begin(), picture.pixels.end(), test);
    return double(count) / double(picture.pixels.size());
}

double blackShare(const Picture& picture)
{
    return shareOf(picture, isBlack);
}

double weaveWhiteShare(const Picture& picture)
{
    return shareOf(picture, isWeaveWhite);
}

std::vector<bool> planeMask(const Picture& picture)
{
    std::vector<bool> mask;
    mask.reserve(picture.pixels.size());
    for (const Colour& colour : picture.pixels)
        mask.push_back(!isBlack(colour));
    return mask;
}

double outlineDifference(const std::vector<bool>& first, const std::vector<bool>& second)
{
    // Masks of different sizes come from different windows: entirely different.
    if (first.size() != second.size() || first.empty())
        return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i] ? 1 : 0;
    return double(differing) / double(first.size());
}

// Walks the size of picture and reads the same coordinates in before, so both must have the same
// size. The box's right and bottom edges are exclusive: x = 10 with width 5 covers columns 10 to
// 14.
ChangedPixels changedPixels(const Picture& picture, const Picture& before, const Box& box)
{
    ChangedPixels changed;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (const Colour &a = picture.at(x, y), &b = before.at(x, y);
                a.red != b.red || a.green != b.green || a.blue != b.blue) {
                ++changed.all;
                const bool inBox = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
                changed.outsideBox += inBox ? 0 : 1;
            }
    return changed;
}

CalmColours calmColours(const Picture& picture)
{
    std::map<std::uint32_t, int> lightCounts;
    std::map<std::uint32_t, int> darkCounts;
    for (const Colour& colour : picture.pixels) {
        if (isBlack(colour))
            continue;
        const int sum = colour.red + colour.green + colour.blue;
        // Each exact colour is counted by itself, so the mixed colours along line edges spread
        // over many small counts and the flat areas win.
        ++(sum < darkLimit ? darkCounts : lightCounts)[key(colour)];
    }
    const auto mostFrequent = [](const std::map<std::uint32_t, int>& counts) {
        const auto top = std::max_element(counts.begin(), counts.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
        // Without a light or a dark pixel the result is a default Colour. On a tie the smallest
        // key wins, as max_element keeps the first.
        return top == counts.end() ? Colour{} : fromKey(top->first);
    };
    return {mostFrequent(lightCounts), mostFrequent(darkCounts)};
}

double disturbance(const Picture& picture, const Box& box, const CalmColours& calm)
{
    // The box is cut to the picture, and the share refers to what remains: x = -10 with width 30
    // leaves columns 0 to 19. A box wholly outside gives 0, the same as calm water.
    const int left = std::max(box.x, 0);
    const int top = std::max(box.y, 0);
    const int right = std::min(box.x + box.width, picture.width);
    const int bottom = std::min(box.y + box.height, picture.height);
    if (right <= left || bottom <= top)
        return 0.0;
    int tinted = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            tinted += distanceFromBlend(picture.at(x, y), calm) > offBlendLimit ? 1 : 0;
    return double(tinted) / double((right - left) * (bottom - top));
}

int wordGaps(const Picture& picture, const Colour& colour, const Box& box, int leastWidth)
{
    // Only the right and bottom edges are clipped, so box.x and box.y must not be negative.
    const auto holdsColour = [&](int x) {
        for (int y = box.y; y < std::min(picture.height, box.y + box.height); ++y) {
            const Colour& pixel = picture.at(x, y);
            if (pixel.red == colour.red && pixel.green == colour.green && pixel.blue == colour.blue)
                return true;
        }
        return false;
    };
    int gaps = 0;
    int blankRun = -1; // columns without the colour since the last with it; -1 before the first
    for (int x = box.x; x < std::min(picture.width, box.x + box.width); ++x) {
        if (!holdsColour(x)) {
            if (blankRun >= 0)
                ++blankRun;
            continue;
        }
        // A gap is counted when the colour returns, so blanks after the last word do not count.
        // Runs of 2 and 4 blank columns with leastWidth 3 give one gap. Neighbouring coloured
        // columns have a run of 0, so leastWidth must be at least 1.
        gaps += blankRun >= leastWidth;
        blankRun = 0;
    }
    return gaps;
}

} // namespace vellmar::x11
