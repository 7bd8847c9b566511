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

} // namespace

std::vector<std::uint8_t> imageHeader(int bytesPerPixel, std::uint8_t fill)
{
    return std::vector<std::uint8_t>(std::size_t(headerBase + bytesPerPixel), fill);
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

} // namespace vellmar::support
