// Writes test image files with zlib's gzip writer or as plain bytes.
#include "support/gzipFiles.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

namespace vellmar::testing {

namespace {

constexpr int headerBase = 42;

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

} // namespace vellmar::testing
