// stb's decoders for vellmar-maps convert, compiled here from Debian's header for every build of
// the tool: Debian's libstb holds every decoder stb has (PNM, Radiance HDR, PSD and Softimage PIC
// too), and the converter takes only the formats it names. Kept to this file, so that a program
// that also links libstb gets that library's stb everywhere else.
#include "maps/pictureDecoder.h"

#include "maps/pictureMap.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
// A side beyond the converter's limit is refused by the header reader, before any allocation.
#define STBI_MAX_DIMENSIONS vellmar::maps::maximumInputSide
#include <stb_image.h>

namespace vellmar::maps {

namespace {

// One of stb's readers: its test of the first bytes, then its reading of the header, the steps
// stbi_info_from_memory takes for each format in turn (TGA last: its test is loose), here one
// format at a time so that the format is known.
struct HeaderReader {
    const char* format;
    int (*test)(stbi__context*);
    int (*info)(stbi__context*, int* width, int* height, int* channels);
    bool signedHeight;    // a negative height stands for rows stored top row first
    std::size_t sizeAt;   // where the width and height lie, 16-bit little endian, for a format whose
                          // refused size stb keeps out of its context; 0 for the others
};

constexpr std::size_t gifScreenSize = 6; // the logical screen's width and height

const HeaderReader headerReaders[] = {
    {"JPEG", stbi__jpeg_test, stbi__jpeg_info, false, 0},
    {"PNG", stbi__png_test, stbi__png_info, false, 0},
    {"GIF", stbi__gif_test, stbi__gif_info, false, gifScreenSize},
    {"BMP", stbi__bmp_test, stbi__bmp_info, true, 0},
    {"TGA", stbi__tga_test, stbi__tga_info, false, 0},
};

// A side as stb read it into its context, in pixels (a BMP stores a negative height for rows
// stored top row first); one past int's range is no real picture's and counts as the most an
// int holds.
int sideOf(std::uint32_t stored, bool isSigned)
{
    const std::int64_t side = isSigned ? std::int64_t(std::int32_t(stored)) : std::int64_t(stored);
    return int(std::min<std::int64_t>(side < 0 ? -side : side, INT_MAX));
}

int bytesLength(std::span<const unsigned char> bytes)
{
    return int(std::min<std::size_t>(bytes.size(), INT_MAX));
}

} // namespace

PictureHeader readPictureHeader(std::span<const unsigned char> bytes)
{
    for (const HeaderReader& reader : headerReaders) {
        stbi__context context{};
        stbi__start_mem(&context, bytes.data(), bytesLength(bytes));
        if (!reader.test(&context))
            continue;
        PictureHeader header;
        header.format = reader.format;
        int channels = 0;
        if (reader.info(&context, &header.width, &header.height, &channels)) {
            header.hasAlpha = channels == 2 || channels == 4;
            return header;
        }
        // stb reads the size before it refuses one beyond the limit, so that the refusal can say
        // how large the picture is.
        header.refusal = stbi_failure_reason();
        header.width = sideOf(context.img_x, false);
        header.height = sideOf(context.img_y, reader.signedHeight);
        if (reader.sizeAt != 0 && bytes.size() >= reader.sizeAt + 4) {
            header.width = bytes[reader.sizeAt] | bytes[reader.sizeAt + 1] << 8;
            header.height = bytes[reader.sizeAt + 2] | bytes[reader.sizeAt + 3] << 8;
        }
        return header;
    }
    return {};
}

void PixelsFree::operator()(unsigned char* pixels) const
{
    stbi_image_free(pixels);
}

DecodedPicture decodePicture(std::span<const unsigned char> bytes, int channels)
{
    DecodedPicture picture;
    int channelsInFile = 0;
    picture.pixels.reset(
        stbi_load_from_memory(bytes.data(), bytesLength(bytes), &picture.width, &picture.height, &channelsInFile, channels));
    if (!picture.pixels)
        picture.failure = stbi_failure_reason();
    return picture;
}

} // namespace vellmar::maps
