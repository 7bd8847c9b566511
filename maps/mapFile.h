// The demo's image file format, written: one gzip stream holding a header of 42 + B bytes and
// then the pixels row after row in blue-green-red(-alpha) order, B bytes each.
//
//   offset 0   "VELLMAR-MAP\0"   our own magic; the demo skips the whole header
//   offset 12  width             32-bit little endian
//   offset 16  height            32-bit little endian
//   offset 20  bytes per pixel   32-bit little endian
//   offset 24  zeros up to 42 + B
#pragma once

#include "water/waterSurface.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace vellmar::maps {

inline constexpr int floorSide = refractionSide; // map1.dat, the floor seen through the water
inline constexpr int floorBytesPerPixel = refractionBytesPerPixel; // red, green, blue
inline constexpr int skySide = reflectionSide;   // map2.dat, the environment mirrored by the water
inline constexpr int skyBytesPerPixel = reflectionBytesPerPixel;   // red, green, blue, reflection strength
inline constexpr const char* floorFileName = refractionFileName;
inline constexpr const char* skyFileName = reflectionFileName;

// Every failure of the tool: the text is the one line the user sees.
struct MapError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Pixels in memory order: red, green, blue(, alpha); row 0 is texture row t = 0, the bottom of
// the picture as the demo shows it.
struct Image {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int width, int height, int bytesPerPixel);
    std::uint8_t* pixel(int x, int row) { return pixels.data() + (std::size_t(row) * width + x) * bytesPerPixel; }
    const std::uint8_t* pixel(int x, int row) const
    {
        return pixels.data() + (std::size_t(row) * width + x) * bytesPerPixel;
    }
};

// The file's content before compression: header and pixels. The demo's reader takes it as it
// stands too (zlib's reader passes a file that is no gzip stream through).
std::vector<std::uint8_t> mapContent(const Image& image);

// mapContent in parts, for a writer that goes a band of rows at a time: the header, and rows
// firstRow .. firstRow + rows - 1 of the pixels in the file's order, into out (rows x width x
// bytes per pixel bytes).
std::vector<std::uint8_t> mapHeader(const Image& image);
void putMapRows(const Image& image, int firstRow, int rows, std::uint8_t* out);

// The complete file content: a gzip stream with a fixed header (no name, no time), so the
// same image always gives the same bytes.
std::vector<std::uint8_t> encodeMap(const Image& image);

// Writes the bytes to path whole or not at all (files/wholeFile.h), so a failure never
// leaves half a file behind. Throws MapError.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

void writeMap(const Image& image, const std::filesystem::path& path);

} // namespace vellmar::maps
