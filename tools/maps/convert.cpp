// Reading, checking, resizing and turning a common picture into a floor or sky image.
#include "tools/maps/convert.h"

#include "tools/maps/proceduralMaps.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vellmar::maps {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct PixelsFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0; // 3 or 4
    std::unique_ptr<unsigned char, PixelsFree> pixels;
};

std::string quoted(const std::filesystem::path& path)
{
    std::string text = path.string();
    text.insert(0, 1, '\'');
    return text + '\'';
}

std::unique_ptr<std::FILE, FileCloser> openPicture(const std::filesystem::path& input)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(input, error);
    if (!std::filesystem::exists(status))
        throw MapError(quoted(input) + ": no such file");
    if (std::filesystem::is_directory(status))
        throw MapError(quoted(input) + ": is a directory, not a picture");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(input.c_str(), "rb"));
    if (!file)
        throw MapError(quoted(input) + ": " + std::strerror(errno));
    return file;
}

// Debian's stb_image (2.27) writes past its Huffman tables when a JPEG table lists more than
// 256 codes (fixed upstream in 2.28). Every table stb could read starts after a 0xFF 0xC4 pair,
// so each such place in a JPEG is checked, wherever it lies.
constexpr std::size_t jpegMaximumCodes = 256;
constexpr unsigned char jpegMarker = 0xFF;
constexpr unsigned char jpegStartOfImage = 0xD8;
constexpr unsigned char jpegHuffmanTables = 0xC4;
constexpr std::size_t jpegTableHeader = 17; // class and number, then 16 code counts

bool huffmanTablesFit(const std::vector<unsigned char>& bytes)
{
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == jpegMarker)
        ++start;
    if (start == 0 || start >= bytes.size() || bytes[start] != jpegStartOfImage)
        return true; // not a JPEG to stb
    // stb reads zeros past the end of the file.
    const auto at = [&bytes](std::size_t i) -> std::size_t { return i < bytes.size() ? bytes[i] : 0; };
    for (std::size_t marker = 0; marker + 1 < bytes.size(); ++marker) {
        if (bytes[marker] != jpegMarker || bytes[marker + 1] != jpegHuffmanTables)
            continue;
        std::size_t p = marker + 2;
        long long left = (long long)(at(p) << 8 | at(p + 1)) - 2;
        p += 2;
        while (left > 0 && p < bytes.size()) {
            std::size_t codes = 0;
            for (std::size_t i = 1; i < jpegTableHeader; ++i)
                codes += at(p + i);
            if (codes > jpegMaximumCodes)
                return false;
            p += jpegTableHeader + codes;
            left -= (long long)(jpegTableHeader + codes);
        }
    }
    return true;
}

std::vector<unsigned char> contentOf(std::FILE* file)
{
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    std::rewind(file);
    return bytes;
}

// keepAlpha: a picture with alpha is read as RGBA, anything else as RGB.
Picture readPicture(const std::filesystem::path& input, bool keepAlpha)
{
    const auto file = openPicture(input);
    if (!huffmanTablesFit(contentOf(file.get())))
        throw MapError(quoted(input) + ": cannot decode the picture (a JPEG Huffman table lists more than 256 codes)");
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_file(file.get(), &width, &height, &channels))
        throw MapError(quoted(input) + ": not a PNG, JPEG, GIF, BMP or TGA picture (" + stbi_failure_reason() + ")");
    if (width <= 0 || height <= 0)
        throw MapError(quoted(input) + ": the picture is empty");
    if (width > maximumInputSide || height > maximumInputSide ||
        (long long)width * height > maximumInputPixels)
        throw MapError(quoted(input) + ": the picture is too large (" + std::to_string(width) + " x " +
                       std::to_string(height) + "), at most " + std::to_string(maximumInputSide) + " a side");

    Picture picture;
    picture.channels = keepAlpha && (channels == 2 || channels == 4) ? 4 : 3;
    picture.pixels.reset(stbi_load_from_file(file.get(), &picture.width, &picture.height, &channels, picture.channels));
    if (!picture.pixels)
        throw MapError(quoted(input) + ": cannot decode the picture (" + stbi_failure_reason() + ")");
    return picture;
}

// wrap: the floor repeats, so its edges are filtered against the opposite edge.
Image resized(const Picture& picture, int side, bool wrap)
{
    Image image(side, side, picture.channels);
    const bool hasAlpha = picture.channels == 4;
    // A sky's alpha is a reflection strength, not coverage: every channel is filtered on its own.
    const int ok = stbir_resize_uint8_srgb_edgemode(
        picture.pixels.get(), picture.width, picture.height, 0, image.pixels.data(), side, side, 0, picture.channels,
        hasAlpha ? 3 : STBIR_ALPHA_CHANNEL_NONE, hasAlpha ? STBIR_FLAG_ALPHA_PREMULTIPLIED : 0,
        wrap ? STBIR_EDGE_WRAP : STBIR_EDGE_CLAMP);
    if (!ok)
        throw MapError("cannot resize the picture");
    return image;
}

// Pictures are stored top row first; the demo shows texture row t = 0 at the bottom.
void turnUpright(Image& image)
{
    const std::size_t rowBytes = std::size_t(image.width) * image.bytesPerPixel;
    for (int row = 0; row < image.height / 2; ++row) {
        std::uint8_t* upper = image.pixel(0, row);
        std::swap_ranges(upper, upper + rowBytes, image.pixel(0, image.height - 1 - row));
    }
}

Image withAlpha(const Image& rgb, std::optional<double> constantAlpha)
{
    Image rgba(rgb.width, rgb.height, 4);
    for (int row = 0; row < rgb.height; ++row) {
        for (int x = 0; x < rgb.width; ++x) {
            const double alpha = constantAlpha ? *constantAlpha
                                               : fresnelAlpha((x + 0.5) / rgb.width, (row + 0.5) / rgb.height);
            std::copy_n(rgb.pixel(x, row), 3, rgba.pixel(x, row));
            rgba.pixel(x, row)[3] = std::uint8_t(std::lround(alpha * 255.0));
        }
    }
    return rgba;
}

} // namespace

Image convertPicture(const std::filesystem::path& input, MapKind kind, std::optional<double> constantAlpha)
{
    if (constantAlpha && !(*constantAlpha >= 0.0 && *constantAlpha <= 1.0))
        throw MapError("the alpha must lie between 0 and 1");
    const bool sky = kind == MapKind::sky;
    const Picture picture = readPicture(input, sky && !constantAlpha);
    Image image = resized(picture, sky ? skySide : floorSide, !sky);
    turnUpright(image);
    if (sky && image.bytesPerPixel == 3)
        image = withAlpha(image, constantAlpha);
    return image;
}

void convertFile(const std::filesystem::path& input, const std::filesystem::path& output, MapKind kind,
                 std::optional<double> constantAlpha)
{
    writeMap(convertPicture(input, kind, constantAlpha), output);
}

} // namespace vellmar::maps
