// Reading and checking a common picture file for vellmar-maps convert; pictureMap.cpp makes the
// floor or sky image from its pixels.
#include "maps/convert.h"

#include "files/fileKind.h"
#include "maps/jpegTables.h"
#include "maps/pictureDecoder.h"
#include "platform/utf8Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vellmar::maps {

namespace {

constexpr double bytesPerMegabyte = 1e6; // as the limit is stated: 50 MB is 50 000 000 bytes

// A file's status with its full size: Windows' own stat holds a size of 32 bits.
#ifdef _WIN32
using FileStatus = struct _stat64;
int statusOf(int descriptor, FileStatus& status)
{
    return _fstat64(descriptor, &status);
}
#else
using FileStatus = struct stat;
int statusOf(int descriptor, FileStatus& status)
{
    return fstat(descriptor, &status);
}
#endif

std::string quoted(const std::filesystem::path& path)
{
    std::string text = utf8Of(path);
    text.insert(0, 1, '\'');
    return text + '\'';
}

std::string megabytes(double bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / bytesPerMegabyte);
    return text;
}

// The whole file, which must be a regular one within the size limit: its kind and size are
// looked at before a byte is read, so that a named pipe never blocks the tool, a device never
// fills its memory and a file too large is refused at once.
class PictureFile {
public:
    explicit PictureFile(const std::filesystem::path& input) : input(input)
    {
        if (const std::string unusable = unusableAs(input); unusable == "missing")
            throw MapError(quoted(input) + ": no such file");
        else if (!unusable.empty())
            throw MapError(quoted(input) + ": is " + unusable + ", not a picture");
#ifdef _WIN32
        // Windows paths are wide: its own open takes any name the user can give.
        descriptor = _wopen(input.c_str(), _O_RDONLY | _O_BINARY);
#else
        // Without waiting, should a pipe have taken the file's place since it was looked at.
        descriptor = open(input.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
        if (descriptor < 0)
            fail(std::strerror(errno));
    }
    ~PictureFile() { close(descriptor); }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    std::vector<unsigned char> content()
    {
        FileStatus status{};
        if (statusOf(descriptor, status) != 0)
            fail(std::strerror(errno));
        if (!S_ISREG(status.st_mode))
            fail("is not a regular file, not a picture");
        if (status.st_size > maximumInputBytes)
            tooLarge(double(status.st_size));
        // One byte more than the limit shows a file that grew since.
        std::vector<unsigned char> bytes(std::size_t(status.st_size) + 1);
        std::size_t length = 0;
        for (;;) {
            if (length == bytes.size()) {
                if (bytes.size() > std::size_t(maximumInputBytes))
                    tooLarge(double(bytes.size()));
                bytes.resize(std::min(bytes.size() * 2, std::size_t(maximumInputBytes) + 1));
            }
            const auto count = read(descriptor, bytes.data() + length, unsigned(bytes.size() - length));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                fail(std::strerror(errno));
            if (count == 0)
                break;
            length += std::size_t(count);
        }
        bytes.resize(length);
        return bytes;
    }

private:
    [[noreturn]] void fail(const std::string& why) const { throw MapError(quoted(input) + ": " + why); }
    [[noreturn]] void tooLarge(double bytes) const
    {
        fail("the file is too large (" + megabytes(bytes) + "), at most "
             + std::to_string(maximumInputBytes / (long long)bytesPerMegabyte) + " MB");
    }

    std::filesystem::path input;
    int descriptor = -1;
};

// Decoded as RGBA when the picture's alpha goes into the map, else as RGB.
DecodedPicture readPicture(const std::filesystem::path& input, MapKind kind, std::optional<double> constantAlpha,
                           int& channels)
{
    const std::vector<unsigned char> bytes = PictureFile(input).content();
    if (!huffmanTablesFit(bytes))
        throw MapError(quoted(input) + ": cannot decode the picture (a JPEG Huffman table lists more than 256 codes)");
    const PictureHeader header = readPictureHeader(bytes);
    if (header.format == nullptr)
        throw MapError(quoted(input) + ": not a " + pictureFormats + " picture");
    // A size stb refuses is named as any size beyond the limits is.
    const std::string sizeProblem = pictureSizeProblem(header.width, header.height);
    if (header.width > 0 && header.height > 0 && !sizeProblem.empty())
        throw MapError(quoted(input) + ": " + sizeProblem);
    if (!header.refusal.empty())
        throw MapError(quoted(input) + ": cannot read the " + header.format + " header (" + header.refusal + ")");
    if (!sizeProblem.empty())
        throw MapError(quoted(input) + ": " + sizeProblem);

    channels = keepsPictureAlpha(kind, constantAlpha, header.hasAlpha) ? 4 : 3;
    DecodedPicture picture = decodePicture(bytes, channels);
    if (!picture.pixels)
        throw MapError(quoted(input) + ": cannot decode the picture (" + picture.failure + ")");
    return picture;
}

} // namespace

Image convertPicture(const std::filesystem::path& input, MapKind kind, std::optional<double> constantAlpha)
{
    if (constantAlpha && !(*constantAlpha >= 0.0 && *constantAlpha <= 1.0))
        throw MapError("the alpha must lie between 0 and 1");
    int channels = 0;
    const DecodedPicture picture = readPicture(input, kind, constantAlpha, channels);
    return mapFromPixels({picture.width, picture.height, channels, picture.pixels.get()}, kind, constantAlpha);
}

void convertFile(const std::filesystem::path& input, const std::filesystem::path& output, MapKind kind,
                 std::optional<double> constantAlpha)
{
    // The map would take the picture's place.
    std::error_code unknown;
    if (std::filesystem::equivalent(input, output, unknown))
        throw MapError(quoted(output) + ": is the picture itself; name another file for the map");
    writeMap(convertPicture(input, kind, constantAlpha), output);
}

} // namespace vellmar::maps
