// The JPEG guard in front of stb's reader (maps/jpegTables.h), through the converter and with the
// plain build's own libstb: the file the fuzzer found is refused with a reason, and ordinary
// JPEGs still convert.
#include "maps/convert.h"
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vellmar::maps {
namespace {

namespace fs = std::filesystem;

const fs::path seeds = VELLMAR_FUZZ_SEEDS;

// A seed of the converter's fuzzer without its first byte, which only chooses how to convert.
fs::path pictureFromSeed(const char* seed, const fs::path& directory)
{
    std::ifstream in(seeds / seed, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(bytes.empty()) << "cannot read the seed " << seed;
    const fs::path picture = directory / seed;
    std::ofstream out(picture, std::ios::binary);
    if (!bytes.empty())
        out.write(bytes.data() + 1, std::streamsize(bytes.size() - 1));
    return picture;
}

TEST(ConverterGuard, RefusesAJpegHuffmanTableOfMoreThan256Codes)
{
    support::TemporaryDirectory directory;
    for (const MapKind kind : {MapKind::floor, MapKind::sky}) {
        try {
            convertPicture(pictureFromSeed("jpeg-huffman-table-too-long", directory.path()), kind, std::nullopt);
            ADD_FAILURE() << "the picture was converted";
        } catch (const MapError& error) {
            EXPECT_NE(std::string(error.what()).find("Huffman table lists more than 256 codes"), std::string::npos)
                << error.what();
        }
    }
}

TEST(ConverterGuard, OrdinaryJpegsStillConvert)
{
    support::TemporaryDirectory directory;
    for (const char* seed : {"rgb.jpg", "grey.jpg"}) {
        SCOPED_TRACE(seed);
        const Image image = convertPicture(pictureFromSeed(seed, directory.path()), MapKind::floor, std::nullopt);
        EXPECT_EQ(image.width, floorSide);
        EXPECT_EQ(image.height, floorSide);
    }
}

} // namespace
} // namespace vellmar::maps
