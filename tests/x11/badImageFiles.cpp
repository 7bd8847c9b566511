// How each broken floor is made. Pixels that do get loaded are a striped floor, never black,
// so a picture shows whether they arrived; pseudo-random bytes come from a fixed seed.
#include "x11/badImageFiles.h"

#include "support/gzipFiles.h"
#include "x11/mapFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <random>

namespace vellmar::x11 {

namespace {

namespace fs = std::filesystem;

constexpr int floorSide = 1024;
constexpr int floorBytesPerPixel = 3;
constexpr std::size_t floorBytes = std::size_t(floorSide) * floorSide * floorBytesPerPixel;
constexpr int stripeSpacing = 64; // rows from one stripe to the next
constexpr int stripeWidth = 16;
constexpr std::size_t randomLength = std::size_t(256) << 10;
constexpr std::size_t tailPiece = std::size_t(1) << 20;
constexpr std::uint8_t reservedBlockType = 0x07; // a last deflate block of the reserved type 3
// A gzip member header: magic, deflate, no flags, no time, no extra flags, Unix.
constexpr std::uint8_t gzipHeader[] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};

std::vector<std::uint8_t> stripedPixels(std::size_t length = floorBytes)
{
    std::vector<std::uint8_t> pixels(length);
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t row = i / (std::size_t(floorSide) * floorBytesPerPixel);
        const bool stripe = row % stripeSpacing < stripeWidth;
        const std::uint8_t bgr[3] = {stripe ? std::uint8_t(150) : std::uint8_t(210), 200, stripe ? std::uint8_t(40) : std::uint8_t(230)};
        pixels[i] = bgr[i % floorBytesPerPixel];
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
    return testing::writePlainFile(path, {}, bytes);
}

std::vector<std::uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool makeEmpty(const fs::path& path)
{
    return writeBytes(path, {});
}

bool makeDirectory(const fs::path& path)
{
    return fs::create_directory(path);
}

bool makeUnreadable(const fs::path& path)
{
    return testing::writeGzipFile(path, testing::imageHeader(3), stripedPixels()) && chmod(path.c_str(), 0) == 0;
}

// zlib takes a file without the gzip magic for plain bytes and passes them through.
bool makeRandom(const fs::path& path)
{
    std::vector<std::uint8_t> bytes = randomBytes(randomLength, 1);
    bytes[0] = 0; // never the first byte of the gzip magic
    return writeBytes(path, bytes);
}

// The gzip magic makes zlib inflate what follows, which fails at its first block.
bool makeCorrupt(const fs::path& path)
{
    std::vector<std::uint8_t> bytes(std::begin(gzipHeader), std::end(gzipHeader));
    bytes.push_back(reservedBlockType);
    const std::vector<std::uint8_t> rest = randomBytes(randomLength, 2);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return writeBytes(path, bytes);
}

// A whole stream cut in the middle: no trailer, and half of the pixels.
bool makeTruncated(const fs::path& path)
{
    if (!testing::writeGzipFile(path, testing::imageHeader(3), stripedPixels()))
        return false;
    std::vector<std::uint8_t> compressed = fileBytes(path);
    compressed.resize(compressed.size() / 2);
    return writeBytes(path, compressed);
}

bool makeTooSmall(const fs::path& path)
{
    return testing::writeGzipFile(path, testing::imageHeader(3), stripedPixels(floorBytes / 2));
}

bool makeTooLarge(const fs::path& path)
{
    return testing::writeGzipFile(path, testing::imageHeader(3), stripedPixels(floorBytes * 2));
}

// The image, then a tail of zeros stored uncompressed, so that the file on disk is as long as
// its content: reading the tail would show as that many bytes read.
bool makeOversized(const fs::path& path)
{
    gzFile file = gzopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::vector<std::uint8_t> header = testing::imageHeader(3);
    const std::vector<std::uint8_t> pixels = stripedPixels();
    bool written = gzwrite(file, header.data(), unsigned(header.size())) == int(header.size()) &&
                   gzwrite(file, pixels.data(), unsigned(pixels.size())) == int(pixels.size()) &&
                   gzsetparams(file, Z_NO_COMPRESSION, Z_DEFAULT_STRATEGY) == Z_OK;
    const std::vector<std::uint8_t> zeros(tailPiece, 0);
    for (std::uintmax_t done = 0; written && done < oversizedTailBytes; done += tailPiece)
        written = gzwrite(file, zeros.data(), unsigned(zeros.size())) == int(zeros.size());
    return gzclose(file) == Z_OK && written;
}

} // namespace

const std::vector<BadFloor>& badFloors()
{
    // name, make, messages, regularFile, unreadable, oversized
    static const std::vector<BadFloor> table = {
        {"Empty", makeEmpty, {}, true, false, false},
        {"Directory", makeDirectory, {readErrorLine}, false, false, false},
        {"Unreadable", makeUnreadable, {openErrorLine}, true, true, false},
        {"RandomBytes", makeRandom, {}, true, false, false},
        {"NotDeflate", makeCorrupt, {readErrorLine}, true, false, false},
        {"TruncatedGzip", makeTruncated, {}, true, false, false},
        {"GzipTooSmall", makeTooSmall, {}, true, false, false},
        {"GzipTooLarge", makeTooLarge, {}, true, false, false},
        {"Oversized", makeOversized, {}, true, false, true},
    };
    return table;
}

bool writeComparisonFloor(const std::filesystem::path& path)
{
    return testing::writeGzipFile(path, testing::imageHeader(3), stripedPixels());
}

BadFloorScratch::BadFloorScratch()
{
    std::string pattern = (fs::temp_directory_path() / "vellmar-bad-floor-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "no temporary directory";
    else
        directory = pattern;
}

BadFloorScratch::~BadFloorScratch()
{
    std::error_code ignored;
    if (!directory.empty())
        fs::remove_all(directory, ignored);
}

fs::path BadFloorScratch::mapsWith(const char* name, bool (*makeFloor)(const fs::path&))
{
    constexpr int readableByAll = 0755; // so that an unprivileged run can enter and read
    constexpr int fileReadableByAll = 0644;
    const fs::path maps = directory / name;
    EXPECT_TRUE(fs::create_directory(maps));
    EXPECT_TRUE(writeMapFiles(maps));
    fs::remove(maps / "map1.dat");
    EXPECT_TRUE(makeFloor(maps / "map1.dat")) << name;
    EXPECT_EQ(chmod(directory.c_str(), readableByAll), 0);
    EXPECT_EQ(chmod(maps.c_str(), readableByAll), 0);
    EXPECT_EQ(chmod((maps / "map2.dat").c_str(), fileReadableByAll), 0);
    return maps;
}

} // namespace vellmar::x11
