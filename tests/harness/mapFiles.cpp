// Each file is one gzip stream: a header of 42 + bytes-per-pixel bytes that the demo skips,
// then the pixels row after row in blue, green, red (, alpha) order.
#include "harness/mapFiles.h"

#include "support/gzipFiles.h"

#include <cstdint>
#include <vector>

namespace vellmar::x11 {

namespace {

constexpr int floorSide = 1024;
constexpr int skySide = 256;
constexpr int lineSpacing = 128; // floor pixels from one line to the next
constexpr int lineWidth = 24;

std::vector<std::uint8_t> floorPixels()
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(floorSide) * floorSide * 3);
    for (int row = 0; row < floorSide; ++row) {
        for (int column = 0; column < floorSide; ++column) {
            const bool onLine = row % lineSpacing < lineWidth || column % lineSpacing < lineWidth;
            const Colour colour = onLine ? floorLine : floorGround;
            const std::uint8_t pixel[3] = {colour.blue, colour.green, colour.red};
            pixels.insert(pixels.end(), pixel, pixel + 3);
        }
    }
    return pixels;
}

std::vector<std::uint8_t> skyPixels()
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(skySide) * skySide * 4);
    for (int row = 0; row < skySide; ++row) {
        for (int column = 0; column < skySide; ++column) {
            const std::uint8_t pixel[4] = {skyBlue, std::uint8_t(column), std::uint8_t(255 - column), skyAlpha};
            pixels.insert(pixels.end(), pixel, pixel + 4);
        }
    }
    return pixels;
}

} // namespace

bool writeMapFiles(const std::filesystem::path& directory)
{
    using vellmar::support::imageHeader;
    using vellmar::support::writeGzipFile;
    return writeGzipFile(directory / "map1.dat", imageHeader(3), floorPixels()) &&
           writeGzipFile(directory / "map2.dat", imageHeader(4), skyPixels());
}

} // namespace vellmar::x11
