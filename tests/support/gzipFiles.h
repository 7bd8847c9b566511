// Image-like files for the tests: a header and pixel bytes written as one gzip stream through
// zlib, or as plain bytes, which zlib's reader passes through unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vellmar::support {

// A header of 42 + bytesPerPixel bytes: the length the loader skips, with content it never reads.
std::vector<std::uint8_t> imageHeader(int bytesPerPixel, std::uint8_t fill = 0xA5);

// The header vellmar-maps writes for a map of this size: our magic, then the width, height and
// bytes per pixel it names.
std::vector<std::uint8_t> ownImageHeader(int width, int height, int bytesPerPixel);

// Both return false (and leave what they could write) when the file cannot be written.
[[nodiscard]] bool writeGzipFile(const std::filesystem::path& path, std::span<const std::uint8_t> header,
                                 std::span<const std::uint8_t> pixels);
[[nodiscard]] bool writePlainFile(const std::filesystem::path& path, std::span<const std::uint8_t> header,
                                  std::span<const std::uint8_t> pixels);

// Where writeGzipFileFailingItsCheck damages its stream, and how many bytes.
inline constexpr std::size_t damagedOffset = 3000;
inline constexpr std::size_t damagedLength = 8;

// A gzip stream of header and pixels whose data bytes at damagedOffset were changed after its
// check values were made: it inflates to its full length, and only the CRC in its trailer tells.
// The data is stored, so the damage cannot break the stream's structure; and the trailer lies past
// the next read of zlib's reader, so that a reader stopping at the last pixel never checks it.
[[nodiscard]] bool writeGzipFileFailingItsCheck(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> header,
                                                std::span<const std::uint8_t> pixels);

// A gzip stream of header and pixels that goes on with tailBytes of zeros, any number of them in
// little time and space (a gigabyte in about a megabyte): a bomb for a reader that inflates to
// the end. Its trailer holds the content's true CRC and length, so that it tests sound.
[[nodiscard]] bool writeGzipBomb(const std::filesystem::path& path, std::span<const std::uint8_t> header,
                                 std::span<const std::uint8_t> pixels, std::uint64_t tailBytes);

} // namespace vellmar::support
