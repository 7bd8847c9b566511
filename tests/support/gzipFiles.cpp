// Writes test image files with zlib's gzip writer or as plain bytes.
#include "support/gzipFiles.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <fstream>

namespace vellmar::support {

namespace {

constexpr int headerBase = 42;
constexpr int gzipWindowBits = 15 + 16; // deflate's largest window, wrapped as gzip
constexpr int memoryLevel = 8;          // deflate's default
constexpr std::size_t zlibReadSize = 8192; // what zlib's gzip reader takes from a file at a time
// A non-final empty stored block, whole bytes from a byte boundary: adds nothing to the content.
constexpr std::uint8_t emptyStoredBlock[] = {0x00, 0x00, 0x00, 0xff, 0xff};
constexpr int rawWindowBits = -15; // deflate's largest window, no wrapping: the bomb wraps itself
// A gzip member header: magic, deflate, no flags, no time, no extra flags, Unix.
constexpr std::uint8_t gzipHeader[] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
constexpr std::size_t bombPiece = std::size_t(1) << 20; // zeros compressed once and repeated

// Runs deflate over what stream holds until it has nothing more to give for flush.
bool deflateInto(z_stream& stream, int flush, std::vector<std::uint8_t>& out)
{
    std::uint8_t buffer[1 << 16];
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        if (deflate(&stream, flush) == Z_STREAM_ERROR)
            return false;
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
    return true;
}

bool gzWriteAll(gzFile file, std::span<const std::uint8_t> bytes)
{
    // gzwrite takes an unsigned count: write in pieces so any size goes through.
    constexpr std::size_t piece = 1u << 20;
    for (std::size_t done = 0; done < bytes.size(); done += piece) {
        const auto count = unsigned(std::min(piece, bytes.size() - done));
        if (gzwrite(file, bytes.data() + done, count) != int(count))
            return false;
    }
    return true;
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

} // namespace

std::vector<std::uint8_t> imageHeader(int bytesPerPixel, std::uint8_t fill)
{
    return std::vector<std::uint8_t>(std::size_t(headerBase + bytesPerPixel), fill);
}

std::vector<std::uint8_t> ownImageHeader(int width, int height, int bytesPerPixel)
{
    // Written out here rather than taken from the reader's constants, so that the test pins the layout.
    const char magic[] = "VELLMAR-MAP";
    std::vector<std::uint8_t> header(magic, magic + sizeof magic);
    for (const int value : {width, height, bytesPerPixel})
        putLittleEndian(header, std::uint32_t(value));
    header.resize(std::size_t(headerBase + bytesPerPixel), 0);
    return header;
}

bool writeGzipFile(const std::filesystem::path& path, std::span<const std::uint8_t> header,
                   std::span<const std::uint8_t> pixels)
{
    gzFile file = gzopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = gzWriteAll(file, header) && gzWriteAll(file, pixels);
    return gzclose(file) == Z_OK && written;
}

bool writePlainFile(const std::filesystem::path& path, std::span<const std::uint8_t> header,
                    std::span<const std::uint8_t> pixels)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    file.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    file.close();
    return bool(file);
}

bool writeGzipFileFailingItsCheck(const std::filesystem::path& path, std::span<const std::uint8_t> header,
                                  std::span<const std::uint8_t> pixels)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_NO_COMPRESSION, Z_DEFLATED, gzipWindowBits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::vector<std::uint8_t> content(header.begin(), header.end());
    content.insert(content.end(), pixels.begin(), pixels.end());
    stream.next_in = content.data();
    stream.avail_in = uInt(content.size());
    std::vector<std::uint8_t> out;
    // A sync flush ends the data on a byte boundary, where empty blocks may follow, up to a read
    // beyond the one that holds the last pixel.
    bool made = deflateInto(stream, Z_SYNC_FLUSH, out);
    const std::size_t lateEnd = (out.size() / zlibReadSize + 2) * zlibReadSize;
    while (out.size() < lateEnd)
        out.insert(out.end(), std::begin(emptyStoredBlock), std::end(emptyStoredBlock));
    made = made && deflateInto(stream, Z_FINISH, out);
    deflateEnd(&stream);
    if (!made || out.size() < damagedOffset + damagedLength)
        return false;
    for (std::size_t i = damagedOffset; i < damagedOffset + damagedLength; ++i)
        out[i] ^= 0xff;
    return writePlainFile(path, {}, out);
}

bool writeGzipBomb(const std::filesystem::path& path, std::span<const std::uint8_t> header,
                   std::span<const std::uint8_t> pixels, std::uint64_t tailBytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, rawWindowBits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::vector<std::uint8_t> content(header.begin(), header.end());
    content.insert(content.end(), pixels.begin(), pixels.end());
    std::vector<std::uint8_t> zeros(bombPiece, 0);
    std::vector<std::uint8_t> head(std::begin(gzipHeader), std::end(gzipHeader));
    std::vector<std::uint8_t> piece;
    stream.next_in = content.data();
    stream.avail_in = uInt(content.size());
    // After the first piece the window holds zeros alone, so a piece of zeros ended by a sync flush
    // (on a byte boundary, its blocks not final) means the same wherever it is repeated.
    bool made = deflateInto(stream, Z_NO_FLUSH, head);
    stream.next_in = zeros.data();
    stream.avail_in = uInt(zeros.size());
    made = made && deflateInto(stream, Z_SYNC_FLUSH, head);
    stream.next_in = zeros.data();
    stream.avail_in = uInt(zeros.size());
    made = made && deflateInto(stream, Z_SYNC_FLUSH, piece);
    std::vector<std::uint8_t> end;
    made = made && deflateInto(stream, Z_FINISH, end); // an empty last block
    deflateEnd(&stream);
    const std::uint64_t pieces = tailBytes / bombPiece;
    if (!made || pieces < 2 || tailBytes % bombPiece != 0)
        return false;

    uLong crc = crc32(0, content.data(), uInt(content.size()));
    const uLong pieceCrc = crc32(0, zeros.data(), uInt(zeros.size()));
    for (std::uint64_t i = 0; i < pieces; ++i)
        crc = crc32_combine(crc, pieceCrc, z_off_t(bombPiece));
    putLittleEndian(end, std::uint32_t(crc));
    putLittleEndian(end, std::uint32_t(content.size() + tailBytes)); // the length modulo 2^32

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const auto put = [&file](const std::vector<std::uint8_t>& bytes) {
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    put(head);
    for (std::uint64_t i = 1; i < pieces; ++i)
        put(piece);
    put(end);
    file.close();
    return bool(file);
}

} // namespace vellmar::support
