// How each broken image is made. Pixels that do get loaded are striped, never black, so a
// picture shows whether they arrived; pseudo-random bytes come from a fixed seed.
#include "harness/badImageFiles.h"

#include "harness/mapFiles.h"
#include "support/gzipFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <regex>
#include <system_error>
#include <utility>

namespace vellmar::x11 {

namespace {

namespace fs = std::filesystem;

constexpr int stripeSpacing = 64; // rows from one stripe to the next
constexpr int stripeWidth = 16;
constexpr std::size_t randomLength = std::size_t(256) << 10;
constexpr std::size_t tailPiece = std::size_t(1) << 20;
constexpr std::uint8_t reservedBlockType = 0x07; // a last deflate block of the reserved type 3
// A gzip member header: magic, deflate, no flags, no time, no extra flags, Unix.
constexpr std::uint8_t gzipHeader[] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};

// Length in bytes; the whole image when zero. A sky's alpha is the floor's green.
std::vector<std::uint8_t> stripedPixels(const MapImage& image, std::size_t length = 0)
{
    if (length == 0)
        length = image.pixelBytes();
    const std::size_t rowBytes = std::size_t(image.side) * std::size_t(image.bytesPerPixel);
    std::vector<std::uint8_t> pixels(length);
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t row = i / rowBytes;
        const bool stripe = row % stripeSpacing < stripeWidth;
        const std::uint8_t bgra[4] = {stripe ? std::uint8_t(150) : std::uint8_t(210), 200,
                                      stripe ? std::uint8_t(40) : std::uint8_t(230), 200};
        pixels[i] = bgra[i % std::size_t(image.bytesPerPixel)];
    }
    return pixels;
}

std::vector<std::uint8_t> randomBytes(std::size_t length, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(length);
    for (std::uint8_t& byte : bytes)
        byte = std::uint8_t(generator());
    return bytes;
}

bool writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    return support::writePlainFile(path, {}, bytes);
}

std::vector<std::uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool makeGood(const fs::path& path, const MapImage& image)
{
    return support::writeGzipFile(path, support::imageHeader(image.bytesPerPixel), stripedPixels(image));
}

// A good map as vellmar-maps writes it, with our own header naming its size.
bool makeOwnHeader(const fs::path& path, const MapImage& image)
{
    return support::writeGzipFile(path, support::ownImageHeader(image.side, image.side, image.bytesPerPixel),
                                  stripedPixels(image));
}

// The other image's map, whole and with our own header, in this image's place.
bool makeOtherImagesMap(const fs::path& path, const MapImage& image)
{
    return makeOwnHeader(path, image.bytesPerPixel == floorImage.bytesPerPixel ? skyImage : floorImage);
}

// A good map's content left uncompressed: zlib's reader passes it through as if inflated.
bool makeUncompressed(const fs::path& path, const MapImage& image)
{
    return support::writePlainFile(path, support::ownImageHeader(image.side, image.side, image.bytesPerPixel),
                                   stripedPixels(image));
}

bool makeNamedPipe(const fs::path& path, const MapImage&)
{
    return mkfifo(path.c_str(), 0644) == 0;
}

bool makeLinkToZeros(const fs::path& path, const MapImage&)
{
    std::error_code failure;
    fs::create_symlink("/dev/zero", path, failure);
    return !failure;
}

// A sound gzip stream of the image that goes on inflating to zeros far beyond it.
bool makeGzipBomb(const fs::path& path, const MapImage& image)
{
    return support::writeGzipBomb(path, support::imageHeader(image.bytesPerPixel), stripedPixels(image), bombTailBytes);
}

bool makeEmpty(const fs::path& path, const MapImage&)
{
    return writeBytes(path, {});
}

bool makeDirectory(const fs::path& path, const MapImage&)
{
    return fs::create_directory(path);
}

bool makeUnreadable(const fs::path& path, const MapImage& image)
{
    return makeGood(path, image) && chmod(path.c_str(), 0) == 0;
}

// zlib takes a file without the gzip magic for plain bytes and passes them through.
bool makeRandom(const fs::path& path, const MapImage&)
{
    std::vector<std::uint8_t> bytes = randomBytes(randomLength, 1);
    bytes[0] = 0; // never the first byte of the gzip magic
    return writeBytes(path, bytes);
}

// The gzip magic makes zlib inflate what follows, which fails at its first block.
bool makeCorrupt(const fs::path& path, const MapImage&)
{
    std::vector<std::uint8_t> bytes(std::begin(gzipHeader), std::end(gzipHeader));
    bytes.push_back(reservedBlockType);
    const std::vector<std::uint8_t> rest = randomBytes(randomLength, 2);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return writeBytes(path, bytes);
}

// A whole stream cut in the middle: no trailer, and half of the pixels.
bool makeTruncated(const fs::path& path, const MapImage& image)
{
    if (!makeGood(path, image))
        return false;
    std::vector<std::uint8_t> compressed = fileBytes(path);
    compressed.resize(compressed.size() / 2);
    return writeBytes(path, compressed);
}

// Eight bytes changed inside a whole stream: every pixel arrives, and only the trailer's check
// says the stream is wrong.
bool makeFailingItsCheck(const fs::path& path, const MapImage& image)
{
    return support::writeGzipFileFailingItsCheck(path, support::imageHeader(image.bytesPerPixel),
                                                 stripedPixels(image));
}

bool makeTooSmall(const fs::path& path, const MapImage& image)
{
    return support::writeGzipFile(path, support::imageHeader(image.bytesPerPixel),
                                  stripedPixels(image, image.pixelBytes() / 2));
}

bool makeTooLarge(const fs::path& path, const MapImage& image)
{
    return support::writeGzipFile(path, support::imageHeader(image.bytesPerPixel),
                                  stripedPixels(image, image.pixelBytes() * 2));
}

// The image, then a tail of zeros stored uncompressed, so that the file on disk is as long as
// its content: reading the tail would show as that many bytes read.
bool makeOversized(const fs::path& path, const MapImage& image)
{
    gzFile file = gzopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::vector<std::uint8_t> header = support::imageHeader(image.bytesPerPixel);
    const std::vector<std::uint8_t> pixels = stripedPixels(image);
    bool written = gzwrite(file, header.data(), unsigned(header.size())) == int(header.size()) &&
                   gzwrite(file, pixels.data(), unsigned(pixels.size())) == int(pixels.size()) &&
                   gzsetparams(file, Z_NO_COMPRESSION, Z_DEFAULT_STRATEGY) == Z_OK;
    const std::vector<std::uint8_t> zeros(tailPiece, 0);
    for (std::uintmax_t done = 0; written && done < oversizedTailBytes; done += tailPiece)
        written = gzwrite(file, zeros.data(), unsigned(zeros.size())) == int(zeros.size());
    return gzclose(file) == Z_OK && written;
}

} // namespace

// The messages name the file, and then how much of the image arrived, or zlib's word for
// what is wrong with the stream.
const std::vector<BadFloor>& badFloors()
{
    // name, make, messages, refusal, regularFile, unreadable, oversized, onlyFor
    static const std::string notBothThere = "map1\\.dat and map2\\.dat are not both there ";
    static const std::vector<BadFloor> table = {
        {"Good", makeGood, {}, "", true, false, false},
        {"OwnHeader", makeOwnHeader, {}, "", true, false, false},
        {"Empty", makeEmpty, {"{file}: only 0 of {needed} pixel bytes"}, "{file} holds only 0 of {needed} pixel bytes",
         true, false, false},
        {"Directory", makeDirectory, {readErrorLine, "{file}: Is a directory"},
         notBothThere + "\\({file} is a directory\\)", false, false, false},
        {"NamedPipe", makeNamedPipe, {openErrorLine, "{file}: cannot open it in /.*: it is a named pipe"},
         notBothThere + "\\({file} is a named pipe\\)", false, false, false},
        {"LinkToDevZero", makeLinkToZeros, {openErrorLine, "{file}: cannot open it in /.*: it is a character device"},
         notBothThere + "\\({file} is a link to a character device \\(/dev/zero\\)\\)", false, false, false},
        {"Unreadable", makeUnreadable, {openErrorLine, "{file}: cannot open it in /.*: Permission denied"},
         "{file} cannot be opened: Permission denied", true, true, false},
        {"RandomBytes", makeRandom, {"{file}: only \\d+ of {needed} pixel bytes"}, "{file} is not a gzip stream", true,
         false, false},
        {"Uncompressed", makeUncompressed, {}, "{file} is not a gzip stream", true, false, false},
        {"NotDeflate", makeCorrupt, {readErrorLine, "{file}: invalid block type"},
         "{file} cannot be read: invalid block type", true, false, false},
        {"TruncatedGzip", makeTruncated, {"{file}: unexpected end of file after \\d+ of {needed} pixel bytes"},
         "{file} cannot be read: unexpected end of file after \\d+ of {needed} pixel bytes", true, false, false},
        {"FailsItsCheck", makeFailingItsCheck, {"{file}: incorrect data check"},
         "{file} cannot be read: incorrect data check", true, false, false},
        {"GzipTooSmall", makeTooSmall, {"{file}: only \\d+ of {needed} pixel bytes"},
         "{file} holds only \\d+ of {needed} pixel bytes", true, false, false},
        {"SkyMapAsFloor", makeOtherImagesMap, {"{file}: only 262145 of {needed} pixel bytes"},
         "{file} holds a 256 x 256 map of 4 bytes a pixel, not 1024 x 1024 of 3", true, false, false,
         floorImage.fileName},
        {"FloorMapAsSky", makeOtherImagesMap, {}, "{file} holds a 1024 x 1024 map of 3 bytes a pixel, not 256 x 256 of 4",
         true, false, false, skyImage.fileName},
        {"GzipTooLarge", makeTooLarge, {}, "{file} holds more than its {needed} pixel bytes", true, false, false},
        // Its cost is measured on the floor alone.
        {"Oversized", makeOversized, {}, "{file} holds more than its {needed} pixel bytes", true, false, true,
         floorImage.fileName},
        {"GzipBomb", makeGzipBomb, {}, "{file} holds more than its {needed} pixel bytes", true, false, true},
    };
    return table;
}

std::vector<BadImageCase> badImageCases()
{
    std::vector<BadImageCase> cases;
    for (const MapImage& image : {floorImage, skyImage})
        for (const BadFloor& bad : badFloors())
            if (bad.onlyFor == nullptr || std::string(bad.onlyFor) == image.fileName)
                cases.push_back({image, bad});
    return cases;
}

std::string expandPattern(std::string pattern, const BadImageCase& badCase)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{file}", badCase.image.fileName},
                                     {"{needed}", std::to_string(badCase.image.pixelBytes())}})
        for (std::size_t at = pattern.find(key); at != std::string::npos; at = pattern.find(key))
            pattern.replace(at, key.size(), value);
    return pattern;
}

bool loaderLinesMatch(const std::vector<std::string>& outputLines, const BadImageCase& badCase,
                      std::string& explanation)
{
    std::vector<std::string> found;
    for (const std::string& line : outputLines)
        if (line == openErrorLine || line == readErrorLine || line.starts_with("map1.dat") ||
            line.starts_with("map2.dat"))
            found.push_back(line);
    const auto expand = [&](const std::string& pattern) { return expandPattern(pattern, badCase); };
    bool match = found.size() == badCase.bad.messages.size();
    for (std::size_t i = 0; match && i < found.size(); ++i)
        match = std::regex_match(found[i], std::regex(expand(badCase.bad.messages[i])));
    explanation = "the loader printed:\n";
    for (const std::string& line : found)
        explanation += "  " + line + "\n";
    explanation += "expected:\n";
    for (const std::string& pattern : badCase.bad.messages)
        explanation += "  " + expand(pattern) + "\n";
    return match;
}

bool writeComparisonFloor(const std::filesystem::path& path, const MapImage& image)
{
    return makeGood(path, image);
}

fs::path BadFloorScratch::mapsWith(const char* name, const MapImage& image,
                                   bool (*make)(const fs::path&, const MapImage&))
{
    constexpr int readableByAll = 0755; // so that an unprivileged run can enter and read
    constexpr int fileReadableByAll = 0644;
    const fs::path maps = directory.path() / name;
    EXPECT_TRUE(fs::create_directory(maps));
    EXPECT_TRUE(writeMapFiles(maps));
    fs::remove(maps / image.fileName);
    EXPECT_TRUE(make(maps / image.fileName, image)) << name;
    EXPECT_EQ(chmod(directory.path().c_str(), readableByAll), 0);
    EXPECT_EQ(chmod(maps.c_str(), readableByAll), 0);
    for (const char* other : {"map1.dat", "map2.dat"}) {
        if (other != std::string(image.fileName)) {
            EXPECT_EQ(chmod((maps / other).c_str(), fileReadableByAll), 0);
        }
    }
    return maps;
}

} // namespace vellmar::x11
