// Reading and checking a common picture file for vellmar-maps convert; pictureMap.cpp makes the
// floor or sky image from its pixels.
#include "tools/maps/convert.h"
#include "tools/maps/jpegTables.h"

#include <stb_image.h>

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

// Decodes a picture file into pixels in several passes over one open stream, then hands them to
// mapFromPixels. The whole content is first scanned for oversized JPEG Huffman tables, then the
// header gives size and channels, and only then are the pixels decoded. Each pass starts at the
// beginning of the file: contentOf rewinds, and stbi_info_from_file puts the position back itself.
// A picture refused on the way leaves as a MapError naming its path.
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
    // Owns stb's buffer of width x height x channels bytes; PixelsFree is not run while this is
    // null.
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
    // Given an error code, status does not throw its own filesystem_error, so the caller sees only
    // MapError.
    const std::filesystem::file_status status = std::filesystem::status(input, error);
    if (!std::filesystem::exists(status))
        throw MapError(quoted(input) + ": no such file");
    // On Linux fopen can open a directory for reading and only the reads fail, so this has to be
    // caught before opening.
    if (std::filesystem::is_directory(status))
        throw MapError(quoted(input) + ": is a directory, not a picture");
#ifdef _WIN32
    // Windows paths are wide: its own fopen takes any name the user can give.
    std::unique_ptr<std::FILE, FileCloser> file(_wfopen(input.c_str(), L"rb"));
#else
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(input.c_str(), "rb"));
#endif
    if (!file)
        throw MapError(quoted(input) + ": " + std::strerror(errno));
    return file;
}

std::vector<unsigned char> contentOf(std::FILE* file)
{
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    // stb reads from the current position, which is now the end of the file.
    std::rewind(file);
    return bytes;
}

// Read as RGBA when the picture's alpha goes into the map, else as RGB.
Picture readPicture(const std::filesystem::path& input, MapKind kind, std::optional<double> constantAlpha)
{
    const auto file = openPicture(input);
    // Comes before even the header call, since stb already parses Huffman tables on its way to a
    // JPEG's size.
    if (!huffmanTablesFit(contentOf(file.get())))
        throw MapError(quoted(input) + ": cannot decode the picture (a JPEG Huffman table lists more than 256 codes)");
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_file(file.get(), &width, &height, &channels))
        throw MapError(quoted(input) + ": not a PNG, JPEG, GIF, BMP or TGA picture (" + stbi_failure_reason() + ")");
    // Refusing the size here spares decoding the pixels.
    if (const std::string problem = pictureSizeProblem(width, height); !problem.empty())
        throw MapError(quoted(input) + ": " + problem);

    Picture picture;
    // stb reports 2 channels for grey with alpha and 4 for RGBA. stb converts to the count chosen
    // here, so a grey picture arrives as three equal channels.
    picture.channels = keepsPictureAlpha(kind, constantAlpha, channels == 2 || channels == 4) ? 4 : 3;
    picture.pixels.reset(stbi_load_from_file(file.get(), &picture.width, &picture.height, &channels, picture.channels));
    if (!picture.pixels)
        throw MapError(quoted(input) + ": cannot decode the picture (" + stbi_failure_reason() + ")");
    return picture;
}

} // namespace

Image convertPicture(const std::filesystem::path& input, MapKind kind, std::optional<double> constantAlpha)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (constantAlpha && !(*constantAlpha >= 0.0 && *constantAlpha <= 1.0))
        throw MapError("the alpha must lie between 0 and 1");
    const Picture picture = readPicture(input, kind, constantAlpha);
    // Passes a bare pointer, so picture must stay alive until the call returns.
    return mapFromPixels({picture.width, picture.height, picture.channels, picture.pixels.get()}, kind, constantAlpha);
}

void convertFile(const std::filesystem::path& input, const std::filesystem::path& output, MapKind kind,
                 std::optional<double> constantAlpha)
{
    // The image is complete before writeMap starts, so a failed conversion leaves the output
    // untouched.
    writeMap(convertPicture(input, kind, constantAlpha), output);
}

} // namespace vellmar::maps
