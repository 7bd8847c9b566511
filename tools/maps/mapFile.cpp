// Encoding and safe writing of the demo's image files.
#include "tools/maps/mapFile.h"

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace vellmar::maps {

namespace {

constexpr int headerBase = 42; // the header is 42 + bytes-per-pixel long
constexpr char magic[] = "VELLMAR-MAP"; // with its terminating zero, twelve bytes
// The three numbers follow the magic's twelve bytes, four bytes each, and end before byte 24; the
// rest of the header stays zero.
constexpr std::size_t widthOffset = 12;
constexpr std::size_t heightOffset = 16;
constexpr std::size_t bytesPerPixelOffset = 20;
constexpr int compressionLevel = 9;
constexpr int gzipWindowBits = 15 + 16; // 32 KiB window, gzip wrapping
constexpr int memoryLevel = 9;
constexpr mode_t fileMode = 0644; // mkstemp creates 0600; the images are meant to be shared

// Lowest byte first, whatever the machine's own order: 1024 (0x400) becomes 00 04 00 00.
void putLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = std::uint8_t(value >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> mapContent(const Image& image)
{
    const std::size_t headerSize = std::size_t(headerBase + image.bytesPerPixel);
    std::vector<std::uint8_t> raw(headerSize + image.pixels.size(), 0);
    std::memcpy(raw.data(), magic, sizeof magic);
    putLittleEndian(raw, widthOffset, std::uint32_t(image.width));
    putLittleEndian(raw, heightOffset, std::uint32_t(image.height));
    putLittleEndian(raw, bytesPerPixelOffset, std::uint32_t(image.bytesPerPixel));

    std::uint8_t* out = raw.data() + headerSize;
    // p is the offset in both buffers. At least three channels are read for a pixel, so
    // bytesPerPixel has to be 3 or 4. Red and blue change places: R, G, B goes out as B, G, R,
    // with alpha kept last.
    for (std::size_t p = 0; p < image.pixels.size(); p += std::size_t(image.bytesPerPixel)) {
        const std::uint8_t* in = image.pixels.data() + p;
        out[p] = in[2];
        out[p + 1] = in[1];
        out[p + 2] = in[0];
        if (image.bytesPerPixel == 4)
            out[p + 3] = in[3];
    }
    return raw;
}

namespace {

// write may take only part of the buffer, so the loop goes on from written until everything is
// out. On false, errno holds the reason for systemError to report.
bool writeAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A count of 0 sets no errno, and the message would otherwise show a stale one.
            if (count == 0)
                errno = EIO;
            return false;
        }
        written += std::size_t(count);
    }
    return true;
}

// Windows files have no permission bits for it to set.
bool setFileMode([[maybe_unused]] int fd)
{
#ifdef _WIN32
    return true;
#else
    return fchmod(fd, fileMode) == 0;
#endif
}

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

// Each factor is widened before the multiplication, so the product isn't formed in int. Pixels
// start at zero: black, and transparent where there is alpha.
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
    // deflateBound gives an upper limit for the packed size, so one deflate call with Z_FINISH is
    // enough; total_out then cuts the buffer to the bytes produced.
    std::vector<std::uint8_t> packed(deflateBound(&stream, uLong(raw.size())));
    stream.next_in = raw.data();
    stream.avail_in = uInt(raw.size());
    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw MapError("cannot compress the image");
    return packed;
}

void writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // The temporary file goes beside its target, since a rename can't cross file systems; a bare
    // file name has no parent path and means the current directory.
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    std::string hiddenName = path.filename().string();
    hiddenName.insert(0, 1, '.');
    std::string temporary = (directory / (hiddenName + ".XXXXXX")).string();
    // mkstemp replaces the X's in temporary itself, which from here on holds the real name that
    // rename and unlink need.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        throw MapError(systemError("cannot create a file in " + directory.string()));

    std::string failure;
    if (!writeAll(fd, bytes) || !setFileMode(fd))
        failure = systemError("cannot write " + path.string());
    // close comes first in the condition so that fd is closed even after a failed write, whose
    // message is then kept.
    if (close(fd) != 0 && failure.empty())
        failure = systemError("cannot write " + path.string());
    // std::filesystem's rename replaces an existing file on Windows too, where rename() refuses.
    std::error_code renamed;
    if (failure.empty())
        std::filesystem::rename(temporary, path, renamed);
    if (renamed)
        failure = "cannot write " + path.string() + ": " + renamed.message();
    if (failure.empty())
        return;
    unlink(temporary.c_str());
    throw MapError(failure);
}

void writeMap(const Image& image, const std::filesystem::path& path)
{
    // The image is encoded before any file is created, so a failed compression leaves the
    // directory untouched.
    writeFileAtomically(path, encodeMap(image));
}

} // namespace vellmar::maps
