// The page's picture converter, a WebAssembly module of its own that pictureWorker.js runs off
// the frame loop: a picture the browser decoded, as RGBA rows, becomes a map file by vellmar-maps
// convert's own rules (pictureMap.cpp) and layout (mapFile.cpp), left uncompressed: the program's
// reader takes it so, and compressing it would take longer than the rest. The page tests compare
// it with the tool's file, inflated, for the same PNG. Before the browser decodes a picture, stb's
// header readers say its format and size, so that one too large is refused first. Its functions
// are the ones the page's contract lists and the link exports (web/programContract.js).
#include "maps/jpegTables.h"
#include "maps/mapFile.h"
#include "maps/pictureMap.h"

// stb's readers of the formats the page takes, for their headers alone: the browser decodes.
// TGA, which no browser decodes, stays out with the rest: its loose test takes many files for one.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> fileStart; // a picture file's first bytes, for its header
std::vector<std::uint8_t> picture;   // the decoded picture, RGBA, top row first
std::vector<std::uint8_t> map;       // the last map file made
std::string problem;                 // why the last call refused, or empty

// What a picture file's header says, as pictureHeaders.js reads it from the module's memory.
struct PictureHeader {
    const char* format = nullptr; // "PNG", "JPEG", "GIF" or "BMP"; null for a file stb takes for none
    int width = 0;                // pixels; 0 where the header does not tell
    int height = 0;
    int channels = 0; // stb's count (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA); 0 where not told
};
static_assert(sizeof(PictureHeader) == 16, "pictureHeaders.js reads four 32-bit words");
PictureHeader header; // the last header read

// One of stb's readers: its test of the first bytes, then its reading of the header, the steps
// stbi_info_from_memory takes for each format in turn, here one format at a time so that the
// format is known.
struct HeaderReader {
    const char* format;
    int (*test)(stbi__context*);
    int (*info)(stbi__context*, int* width, int* height, int* channels);
    bool (*readable)(std::span<const std::uint8_t> bytes); // a check before info, or null
    bool signedHeight; // a negative height stands for rows stored top row first
};

const HeaderReader headerReaders[] = {
    {"PNG", stbi__png_test, stbi__png_info, nullptr, false},
    // Debian's stb writes past its tables when a JPEG's Huffman table is too long, even for the
    // header: the tables may come before the frame header that holds the size.
    {"JPEG", stbi__jpeg_test, stbi__jpeg_info, vellmar::maps::huffmanTablesFit, false},
    {"GIF", stbi__gif_test, stbi__gif_info, nullptr, false},
    {"BMP", stbi__bmp_test, stbi__bmp_info, nullptr, true},
};

// A side as the header stores it, in pixels (stb's BMP loader takes the magnitude of a negative
// height too); one past int's range is no real picture's and counts as the most an int holds.
int sideOf(std::uint32_t stored, bool isSigned)
{
    const std::int64_t side = isSigned ? std::int64_t(std::int32_t(stored)) : std::int64_t(stored);
    return int(std::min<std::int64_t>(side < 0 ? -side : side, INT_MAX));
}

PictureHeader readHeader(std::span<const std::uint8_t> bytes)
{
    for (const HeaderReader& reader : headerReaders) {
        stbi__context context{};
        stbi__start_mem(&context, bytes.data(), int(bytes.size()));
        if (!reader.test(&context))
            continue;
        PictureHeader found{reader.format};
        if (reader.readable && !reader.readable(bytes))
            return found;
        int width = 0;
        int height = 0;
        std::uint32_t storedWidth = 0;
        std::uint32_t storedHeight = 0;
        if (reader.info(&context, &width, &height, &found.channels)) {
            storedWidth = std::uint32_t(width);
            storedHeight = std::uint32_t(height);
        } else {
            // stb reads the size into its context before it refuses one beyond its own limits (a
            // PNG of more than a gigabyte decoded, say: beyond the page's too) or a header it does
            // not take (a BMP coded in runs, which browsers decode): the page judges that size.
            found.channels = 0;
            storedWidth = context.img_x;
            storedHeight = context.img_y;
        }
        found.width = sideOf(storedWidth, false);
        found.height = sideOf(storedHeight, reader.signedHeight);
        // A side of 0 is a header cut short (stb reads zeros past the end) or no picture's.
        if (found.width == 0 || found.height == 0)
            found.width = found.height = 0;
        return found;
    }
    return {};
}

// A picture whose alpha stays out of the map goes to the resizer as RGB, as stb hands it over.
void dropAlpha(std::size_t pixelCount)
{
    for (std::size_t p = 0; p < pixelCount; ++p)
        for (int k = 0; k < 3; ++k)
            picture[p * 3 + std::size_t(k)] = picture[p * 4 + std::size_t(k)];
}

} // namespace

extern "C" {

// Room for a picture file's first length bytes, which vellmarPictureHeader reads.
std::uint8_t* vellmarHeaderBuffer(int length)
{
    fileStart.assign(std::size_t(std::max(length, 0)), 0);
    return fileStart.data();
}

// The format, size and channels stb's readers find in the bytes in the header buffer, which go.
const PictureHeader* vellmarPictureHeader()
{
    header = readHeader(fileStart);
    std::vector<std::uint8_t>().swap(fileStart);
    return &header;
}

// Why a picture of this size is not taken, or "".
const char* vellmarPictureSizeProblem(int width, int height)
{
    problem = vellmar::maps::pictureSizeProblem(width, height);
    return problem.c_str();
}

// Room for the decoded picture, width x height RGBA pixels, which the worker reads into; null
// when the size is refused (vellmarPictureSizeProblem says why).
std::uint8_t* vellmarPictureBuffer(int width, int height)
{
    if (*vellmarPictureSizeProblem(width, height) != '\0')
        return nullptr;
    picture.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    return picture.data();
}

// The picture in the buffer as a floor (sky 0) or a sky; constantAlpha outside 0..1 (NaN, say)
// means none. Returns the size of the map file, whose bytes vellmarMapBytes gives, or 0 when
// refused (vellmarConvertProblem says why).
int vellmarConvertPicture(int width, int height, int hasAlpha, int sky, double constantAlpha)
{
    using namespace vellmar::maps;
    const MapKind kind = sky ? MapKind::sky : MapKind::floor;
    const std::optional<double> alpha =
        constantAlpha >= 0.0 && constantAlpha <= 1.0 ? std::optional<double>(constantAlpha) : std::nullopt;
    if (*vellmarPictureSizeProblem(width, height) != '\0')
        return 0;
    if (picture.size() != std::size_t(width) * std::size_t(height) * 4) {
        problem = "the picture's pixels were not handed over";
        return 0;
    }
    const bool keepAlpha = keepsPictureAlpha(kind, alpha, hasAlpha != 0);
    if (!keepAlpha)
        dropAlpha(std::size_t(width) * std::size_t(height));
    map = mapContent(mapFromPixels({width, height, keepAlpha ? 4 : 3, picture.data()}, kind, alpha));
    std::vector<std::uint8_t>().swap(picture);
    return int(map.size());
}

const char* vellmarConvertProblem()
{
    return problem.c_str();
}

const std::uint8_t* vellmarMapBytes()
{
    return map.data();
}

} // extern "C"
