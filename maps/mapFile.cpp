// Encoding of the demo's image files, written whole or not at all.
#include "maps/mapFile.h"

#include "files/wholeFile.h"
#include "platform/utf8Text.h"

#include <zlib.h>

#include <cstring>
#include <string>

namespace vellmar::maps {

namespace {

constexpr int headerBase = 42; // the header is 42 + bytes-per-pixel long
constexpr char magic[] = "VELLMAR-MAP"; // with its terminating zero, twelve bytes
constexpr std::size_t widthOffset = 12;
constexpr std::size_t heightOffset = 16;
constexpr std::size_t bytesPerPixelOffset = 20;
constexpr int compressionLevel = 9;
constexpr int gzipWindowBits = 15 + 16; // 32 KiB window, gzip wrapping
constexpr int memoryLevel = 9;

// Shifting puts the lowest byte first whatever the machine's byte order: 1024 (0x400) becomes 00
// 04 00 00. The vector must already reach offset + 4.
void putLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = std::uint8_t(value >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> mapHeader(const Image& image)
{
    // The zero fill also serves as the padding after the three sizes. Three bytes per pixel give a
    // header of 45 bytes, four give 46.
    std::vector<std::uint8_t> header(std::size_t(headerBase + image.bytesPerPixel), 0);
    std::memcpy(header.data(), magic, sizeof magic);
    putLittleEndian(header, widthOffset, std::uint32_t(image.width));
    putLittleEndian(header, heightOffset, std::uint32_t(image.height));
    putLittleEndian(header, bytesPerPixelOffset, std::uint32_t(image.bytesPerPixel));
    return header;
}

void putMapRows(const Image& image, int firstRow, int rows, std::uint8_t* out)
{
    // Widened before multiplying, so the products are not formed in int. Only the source is offset
    // by firstRow; out begins at the band's own first row. The rows asked for must lie within the
    // image.
    const std::size_t begin = std::size_t(firstRow) * std::size_t(image.width) * std::size_t(image.bytesPerPixel);
    const std::size_t size = std::size_t(rows) * std::size_t(image.width) * std::size_t(image.bytesPerPixel);
    for (std::size_t p = 0; p < size; p += std::size_t(image.bytesPerPixel)) {
        const std::uint8_t* in = image.pixels.data() + begin + p;
        out[p] = in[2];
        out[p + 1] = in[1];
        out[p + 2] = in[0];
        if (image.bytesPerPixel == 4)
            out[p + 3] = in[3];
    }
}

std::vector<std::uint8_t> mapContent(const Image& image)
{
    std::vector<std::uint8_t> raw = mapHeader(image);
    const std::size_t headerSize = raw.size();
    // Growing may move the buffer, so data() is taken only afterwards; the header bytes survive
    // the move. putMapRows goes by the image's sizes, so the pixel vector must match them.
    raw.resize(headerSize + image.pixels.size());
    putMapRows(image, 0, image.height, raw.data() + headerSize);
    return raw;
}

Image::Image(int width, int height, int bytesPerPixel)
    : width(width), height(height), bytesPerPixel(bytesPerPixel),
      pixels(std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel), 0)
{
}

std::vector<std::uint8_t> encodeMap(const Image& image)
{
    std::vector<std::uint8_t> raw = mapContent(image);

    // Without deflateSetHeader zlib writes a bare gzip header: no name, modification time 0.
    z_stream stream{};
    if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, gzipWindowBits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw MapError("cannot start the compressor");
    // Asked for after deflateInit2, so that the bound covers these settings and the gzip wrapping;
    // with that much room a single Z_FINISH call can complete the stream.
    std::vector<std::uint8_t> packed(deflateBound(&stream, uLong(raw.size())));
    stream.next_in = raw.data();
    stream.avail_in = uInt(raw.size());
    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    // The stream is released before the result is checked, so the throw below does not leak the
    // compressor's state.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw MapError("cannot compress the image");
    return packed;
}

void writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    WholeFile file;
    const std::string name = utf8Of(path); // as the writer takes it, and as messages name it
    if (!file.create(name))
        throw MapError(file.refused() ? "cannot write " + name + ": " + file.reason()
                                      : "cannot create a file in " + file.folder() + ": " + file.reason());
    // commit is reached only when the write succeeded, so an incomplete file is not committed.
    if (!file.write(bytes.data(), bytes.size()) || !file.commit())
        throw MapError("cannot write " + name + ": " + file.reason());
}

void writeMap(const Image& image, const std::filesystem::path& path)
{
    // Encoding finishes before any file is created, so a compression failure leaves path
    // untouched.
    writeFileAtomically(path, encodeMap(image));
}

} // namespace vellmar::maps
