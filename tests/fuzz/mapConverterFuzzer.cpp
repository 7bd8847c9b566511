// Fuzzes the picture converter of vellmar-maps. The first byte chooses how to convert, the rest
// is the picture file: decoded, resized to a floor or a sky, encoded and written. Refusals are
// MapError; anything else escaping, or a map that does not hold the converted image, is a finding.
#include "maps/convert.h"
#include "maps/mapFile.h"
#include "scratchFile.h"

#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace vellmar::maps;

constexpr std::uint8_t skyBit = 1;           // else a floor
constexpr std::uint8_t constantAlphaBit = 2; // a sky with --alpha
constexpr std::uint8_t writeBit = 4;         // also encode and write the map
constexpr double constantAlpha = 0.4;
constexpr int headerBase = 42; // the header is 42 + bytes-per-pixel long
constexpr int gzipWindowBits = 15 + 16;

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "map converter: %s\n", what);
    std::abort();
}

void checkImage(const Image& image, bool sky, bool withConstantAlpha)
{
    const int side = sky ? skySide : floorSide;
    const int bytesPerPixel = sky ? skyBytesPerPixel : floorBytesPerPixel;
    if (image.width != side || image.height != side || image.bytesPerPixel != bytesPerPixel
        || image.pixels.size() != std::size_t(side) * side * bytesPerPixel)
        finding("the image has the wrong size");
    if (!withConstantAlpha)
        return;
    const auto alpha = std::uint8_t(std::lround(constantAlpha * 255.0));
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != alpha)
            finding("a constant alpha is not constant");
}

// The encoded map, inflated again: a header of 42 + B bytes, then the pixels blue-green-red(-alpha).
void checkEncoding(const Image& image, const std::vector<std::uint8_t>& encoded)
{
    const std::size_t header = std::size_t(headerBase + image.bytesPerPixel);
    std::vector<std::uint8_t> raw(header + image.pixels.size() + 1); // one spare byte shows any excess
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        finding("cannot start the decompressor");
    stream.next_in = const_cast<std::uint8_t*>(encoded.data());
    stream.avail_in = uInt(encoded.size());
    stream.next_out = raw.data();
    stream.avail_out = uInt(raw.size());
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != raw.size() - 1)
        finding("the map is not one gzip stream of header and pixels");
    const std::size_t bytes = std::size_t(image.bytesPerPixel);
    for (std::size_t p = 0; p < image.pixels.size(); p += bytes) {
        const std::uint8_t* stored = &raw[header + p];
        const std::uint8_t* pixel = &image.pixels[p];
        if (stored[0] != pixel[2] || stored[1] != pixel[1] || stored[2] != pixel[0]
            || (bytes == 4 && stored[3] != pixel[3]))
            finding("the map's pixels differ from the image");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vellmar::fuzzing::ScratchFile picture("picture");
    if (size == 0)
        return -1; // no mode byte: not worth keeping in the corpus
    const std::uint8_t mode = data[0];
    const bool sky = mode & skyBit;
    const bool withConstantAlpha = sky && (mode & constantAlphaBit);
    picture.write(data + 1, size - 1);

    try {
        const Image image = convertPicture(picture.path(), sky ? MapKind::sky : MapKind::floor,
                                           withConstantAlpha ? std::optional(constantAlpha) : std::nullopt);
        checkImage(image, sky, withConstantAlpha);
        // Compressing a whole map takes longer than converting it: only when asked.
        if (mode & writeBit) {
            const std::vector<std::uint8_t> encoded = encodeMap(image);
            checkEncoding(image, encoded);
            writeFileAtomically(picture.directory() / (sky ? skyFileName : floorFileName), encoded);
        }
    } catch (const MapError&) {
        // A refused picture: the tool reports it and writes nothing.
    }
    return 0;
}
