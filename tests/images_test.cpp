// The two image files, read from real gzip (and plain) files in a fresh folder: byte order, rows,
// short and broken files with their console lines, which name the folder as the user would look
// for it; and the 4 x 4 reduction.
#include "render/textureNames.h"
#include "support/glFixture.h"
#include "support/gzipFiles.h"
#include "support/scratchDirectory.h"
#include "water/waterSurface.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vellmar {
namespace {

// Writes map files into a temporary folder, lets a WaterSurface read them, and compares its pixel
// buffers and its printed lines with values worked out here. storedReflection and storedRefraction
// make pixels in file order, inMemory turns them into what a buffer must hold, and slotHolds
// compares the two. ImageLoading and ShrinkImage use a surface built without graphics;
// ImageFailures needs a GL context, since it checks construction and the uploaded textures.
// stdoutOf captures what the loader prints, so silence is checked as strictly as a message.
constexpr std::size_t reflectionBytes = std::size_t(reflectionSide) * reflectionSide * 4;
// The expected lines below spell these sizes out: 256 x 256 x 4 = 262144 for the reflection image
// and 1024 x 1024 x 3 = 3145728 for the refraction image.
constexpr std::size_t refractionBytes = std::size_t(refractionSide) * refractionSide * 3;
// Both lines are compared word for word, and the table of the quiet read repeats them inside its
// regular expressions. A change to the loader's wording has to be made in both places.
constexpr const char* openError = "error opening tex file\n";
constexpr const char* readError = "read error\n";

// A folder of the test's own for the image files, and the loader's lines for it.
class MapsFolder {
public:
    // An empty folder in place of the last one, which goes with everything in it.
    void renew() { folder = std::make_unique<support::TemporaryDirectory>(); }
    // Ask again after renew(): a pointer taken before it belongs to the folder that is gone.
    const char* path() const { return folder->path().c_str(); }
    std::string file(const char* name) const { return (folder->path() / name).string(); }

    // The two lines for a file that cannot be opened here: the plain one, then the file, the
    // folder and the system's reason.
    std::string notOpened(const char* fileName) const
    {
        return std::string(openError) + fileName + ": cannot open it in " + folder->path().string()
            + ": No such file or directory\n";
    }

private:
    std::unique_ptr<support::TemporaryDirectory> folder = std::make_unique<support::TemporaryDirectory>();
};

// Runs action and returns what it printed. GoogleTest allows one capture of stdout at a time, and
// the capture holds for the whole process, so calls must not be nested or run on two threads at
// once.
template <typename Action>
std::string stdoutOf(Action action)
{
    testing::internal::CaptureStdout();
    action();
    // The capture works on the file descriptor, so text still in C's own buffer has to go out
    // before it is read back.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Stored pixels in file order (blue, green, red, then alpha for the reflection image) whose bytes
// tell the row and the column apart; the first pixel is the worked example 10, 20, 30(, 40).
std::vector<std::uint8_t> storedReflection()
{
    std::vector<std::uint8_t> pixels(reflectionBytes);
    for (int row = 0; row < reflectionSide; ++row) {
        for (int column = 0; column < reflectionSide; ++column) {
            std::uint8_t* pixel = &pixels[(std::size_t(row) * reflectionSide + column) * 4];
            // A side of 256 lets row and column fit a byte each. Row 2, column 5 is stored as 2,
            // 5, 7, 253, so a swapped channel, a shifted row or a flipped image shows up as a
            // difference.
            pixel[0] = std::uint8_t(row);
            pixel[1] = std::uint8_t(column);
            pixel[2] = std::uint8_t(row ^ column);
            pixel[3] = std::uint8_t(255 - row);
        }
    }
    // Replaces pixel (0, 0), which the pattern would make 0, 0, 0, 255, with four values that
    // differ, so that an exchange of channels can be read off it.
    const std::uint8_t example[] = {10, 20, 30, 40};
    std::copy(std::begin(example), std::end(example), pixels.begin());
    return pixels;
}

std::vector<std::uint8_t> storedRefraction()
{
    std::vector<std::uint8_t> pixels(refractionBytes);
    for (int row = 0; row < refractionSide; ++row) {
        for (int column = 0; column < refractionSide; ++column) {
            std::uint8_t* pixel = &pixels[(std::size_t(row) * refractionSide + column) * 3];
            pixel[0] = std::uint8_t(row);
            pixel[1] = std::uint8_t(column);
            // A side of 1024 needs ten bits, and the first two bytes keep the low eight. This byte
            // holds the upper two bits of each: row 515, column 770 is stored as 3, 2 and 2 x 16 +
            // 3 = 35.
            pixel[2] = std::uint8_t((row >> 8) << 4 | column >> 8);
        }
    }
    const std::uint8_t example[] = {10, 20, 30};
    std::copy(std::begin(example), std::end(example), pixels.begin());
    return pixels;
}

// The stored pixels as memory holds them: red and blue exchanged, rows in stored order.
std::vector<std::uint8_t> inMemory(std::vector<std::uint8_t> pixels, int bytesPerPixel)
{
    // Expects whole pixels of at least three bytes. Green and alpha keep their places: 10, 20, 30,
    // 40 becomes 30, 20, 10, 40. The vector is taken by value, so the caller's stored pixels stay
    // in file order.
    for (std::size_t p = 0; p < pixels.size(); p += std::size_t(bytesPerPixel))
        std::swap(pixels[p], pixels[p + 2]);
    return pixels;
}

bool slotHolds(const WaterSurface& water, int slot, const std::vector<std::uint8_t>& expected)
{
    // Compares as many bytes as expected holds, so the slot's buffer must exist and be at least
    // that long. Bytes beyond are not looked at; tests of short files check them with allZero.
    return std::equal(expected.begin(), expected.end(), water.imagePixels[slot]);
}

bool allZero(const std::uint8_t* begin, const std::uint8_t* end)
{
    // Used on the parts of a buffer that no file byte reached. It relies on a new surface starting
    // with zeroed buffers, which is why tests with several such cases make a new surface for each.
    return std::all_of(begin, end, [](std::uint8_t b) { return b == 0; });
}

// A gzip header followed by a deflate block of the reserved type 3: zlib reports a data error.
const std::vector<std::uint8_t> corruptGzip = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 0x07, 1, 2, 3, 4, 5, 6, 7, 8};

// The empty header makes bytes the entire file, as a cut or corrupt stream needs.
bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return support::writePlainFile(path, {}, bytes);
}

// A Unix socket bound at path, left there when the descriptor goes.
bool bindSocket(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the null that ends the path; the zeroed address supplies it. A path that is
    // too long fails here instead of being written past the array.
    if (path.native().size() >= sizeof address.sun_path)
        return false;
    std::copy(path.native().begin(), path.native().end(), address.sun_path);
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = descriptor >= 0 && bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (descriptor >= 0)
        close(descriptor);
    return bound;
}

// ---- Loading, without GL: the loader on a surface built without graphics --------------------

class ImageLoading : public testing::Test {
protected:
    std::string load()
    {
        // Reads map2.dat first and then map1.dat. The expected texts join their lines in this
        // order.
        return stdoutOf([this] { water->loadImages(maps.path()); });
    }

    MapsFolder maps;
    // Has pixel buffers for both images though it has no GL, so a test can look straight into
    // imagePixels.
    std::unique_ptr<WaterSurface> water = std::make_unique<WaterSurface>(2, WithoutGraphics{});
};

// The plain case that the others depart from: two sound gzip files fill both slots and print
// nothing.
TEST_F(ImageLoading, ExchangesBlueAndRedAndKeepsTheRows)
{
    ASSERT_TRUE(support::writeGzipFile(maps.file("map2.dat"), support::imageHeader(4), storedReflection()));
    ASSERT_TRUE(support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), storedRefraction()));
    EXPECT_EQ(load(), "");

    const std::uint8_t* reflection = water->imagePixels[reflectionSlot];
    // The first pixel is also checked in plain numbers, so that a mistake in inMemory, which makes
    // the expected values below, cannot hide one in the loader.
    EXPECT_EQ(std::vector<int>(reflection, reflection + 4), (std::vector<int>{30, 20, 10, 40}));
    const std::uint8_t* refraction = water->imagePixels[refractionSlot];
    EXPECT_EQ(std::vector<int>(refraction, refraction + 3), (std::vector<int>{30, 20, 10}));
    EXPECT_TRUE(slotHolds(*water, reflectionSlot, inMemory(storedReflection(), 4)));
    EXPECT_TRUE(slotHolds(*water, refractionSlot, inMemory(storedRefraction(), 3)));
}

// zlib hands on a file without the gzip magic as it stands, so plain files take the same way
// through the loader and must give the same buffers.
TEST_F(ImageLoading, UncompressedFilesArePassedThrough)
{
    ASSERT_TRUE(support::writePlainFile(maps.file("map2.dat"), support::imageHeader(4), storedReflection()));
    ASSERT_TRUE(support::writePlainFile(maps.file("map1.dat"), support::imageHeader(3), storedRefraction()));
    EXPECT_EQ(load(), "");
    EXPECT_TRUE(slotHolds(*water, reflectionSlot, inMemory(storedReflection(), 4)));
    EXPECT_TRUE(slotHolds(*water, refractionSlot, inMemory(storedRefraction(), 3)));
}

// Appends 4096 bytes of 0xEE to each image. They must change neither the pixels nor the output:
// the demo's loader accepts a file that is longer than needed without a word.
TEST_F(ImageLoading, BytesAfterThePixelsAreNeverRead)
{
    auto reflection = storedReflection();
    auto refraction = storedRefraction();
    const std::vector<std::uint8_t> trailing(4096, 0xEE);
    reflection.insert(reflection.end(), trailing.begin(), trailing.end());
    refraction.insert(refraction.end(), trailing.begin(), trailing.end());
    ASSERT_TRUE(support::writeGzipFile(maps.file("map2.dat"), support::imageHeader(4), reflection));
    ASSERT_TRUE(support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), refraction));
    EXPECT_EQ(load(), "");
    EXPECT_TRUE(slotHolds(*water, reflectionSlot, inMemory(storedReflection(), 4)));
    EXPECT_TRUE(slotHolds(*water, refractionSlot, inMemory(storedRefraction(), 3)));
}

TEST_F(ImageLoading, ShortFileFillsWhatItHolds)
{
    // Ten rows of 1024 x 3 bytes make 30720, the number in the expected line below.
    constexpr std::size_t rows = 10;
    const std::size_t rowBytes = std::size_t(refractionSide) * 3;
    const auto stored = storedRefraction();
    const std::vector<std::uint8_t> firstRows(stored.begin(), stored.begin() + std::ptrdiff_t(rows * rowBytes));
    for (const bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "gzip" : "plain");
        // A new surface for each round, since the buffer of the round before already holds these
        // ten rows and the plain file would seem to load even if it did not.
        water = std::make_unique<WaterSurface>(2, WithoutGraphics{});
        const bool written = compressed ? support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), firstRows)
                                        : support::writePlainFile(maps.file("map1.dat"), support::imageHeader(3), firstRows);
        ASSERT_TRUE(written);
        EXPECT_EQ(load(), maps.notOpened("map2.dat") + "map1.dat: only 30720 of 3145728 pixel bytes\n")
            << "map2.dat is missing, map1.dat holds ten rows";
        const std::uint8_t* slot = water->imagePixels[refractionSlot];
        const auto expected = inMemory(firstRows, 3);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), slot));
        // The ten rows cover the header, which was read into the same place, so what follows them
        // must still be zero.
        EXPECT_TRUE(allZero(slot + expected.size(), slot + refractionBytes));
    }
}

TEST_F(ImageLoading, TruncatedGzipStreamIsNamedWithWhatArrived)
{
    ASSERT_TRUE(support::writeGzipFile(maps.file("whole.gz"), support::imageHeader(3), storedRefraction()));
    std::ifstream whole(maps.file("whole.gz"), std::ios::binary);
    std::vector<std::uint8_t> compressed{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
    // Cuts off the trailer and a good part of the deflate data, so the stream ends in the middle
    // instead of failing its check.
    compressed.resize(compressed.size() / 2);
    ASSERT_TRUE(writeBytes(maps.file("map1.dat"), compressed));

    const std::string printed = load();
    // How many pixel bytes come out of half the stream depends on the compression, so the number
    // is left open. Everything else must match from end to end. The folder's path becomes part of
    // the expression, where a dot also matches a dot.
    EXPECT_TRUE(std::regex_match(
        printed, std::regex(maps.notOpened("map2.dat") + "map1.dat: unexpected end of file after [0-9]+ of 3145728 pixel bytes\n")))
        << printed;
    const std::uint8_t* slot = water->imagePixels[refractionSlot];
    const auto expected = inMemory(storedRefraction(), 3);
    const std::size_t rowBytes = std::size_t(refractionSide) * 3;
    // With the count unknown, just the two ends are certain: the first row has arrived and the
    // last one has not.
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + std::ptrdiff_t(rowBytes), slot));
    EXPECT_TRUE(allZero(slot + refractionBytes - rowBytes, slot + refractionBytes));
}

TEST_F(ImageLoading, PixelsShorterThanTheHeaderLeaveHeaderBytes)
{
    // The header is read into the start of the buffer; two pixels then overwrite its first six
    // bytes, and the rest of the header's 45 stays.
    ASSERT_TRUE(support::writePlainFile(maps.file("map1.dat"), support::imageHeader(3, 0xA5), std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(load(), maps.notOpened("map2.dat") + "map1.dat: only 6 of 3145728 pixel bytes\n");
    const std::uint8_t* slot = water->imagePixels[refractionSlot];
    // Both pixels that arrived have red and blue exchanged: 1, 2, 3 and 4, 5, 6 become 3, 2, 1 and
    // 6, 5, 4.
    EXPECT_EQ(std::vector<int>(slot, slot + 6), (std::vector<int>{3, 2, 1, 6, 5, 4}));
    EXPECT_TRUE(std::all_of(slot + 6, slot + 45, [](std::uint8_t b) { return b == 0xA5; }));
    EXPECT_TRUE(allZero(slot + 45, slot + refractionBytes));
}

// Both cases can be opened and fail when read: a directory opens for reading but gives no bytes,
// and the corrupt stream breaks at its first block. The bad file comes first in the reading order,
// so the test also shows that the second one is still loaded.
TEST_F(ImageLoading, ReadErrorIsReportedAndLoadingGoesOn)
{
    struct Case {
        const char* what;
        bool directory;
        const char* reason; // zlib's, after the file's name
    };
    for (const Case test : {Case{"a directory named map2.dat", true, "Is a directory"},
                            Case{"a corrupt gzip stream", false, "invalid block type"}}) {
        SCOPED_TRACE(test.what);
        maps.renew();
        water = std::make_unique<WaterSurface>(2, WithoutGraphics{});
        if (test.directory)
            ASSERT_TRUE(std::filesystem::create_directory(maps.file("map2.dat")));
        else
            ASSERT_TRUE(writeBytes(maps.file("map2.dat"), corruptGzip));
        ASSERT_TRUE(support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), storedRefraction()));

        EXPECT_EQ(load(), std::string(readError) + "map2.dat: " + test.reason + "\n");
        const std::uint8_t* reflection = water->imagePixels[reflectionSlot];
        // No byte came out of the bad file, not even of the header, so its slot must be as a new
        // surface has it.
        EXPECT_TRUE(allZero(reflection, reflection + reflectionBytes));
        EXPECT_TRUE(slotHolds(*water, refractionSlot, inMemory(storedRefraction(), 3)));
    }
}

// A stream damaged inside still inflates to its full length; only its trailer tells. The loader
// reads the pixels as ever and then the trailer, and names the file with zlib's word for it.
TEST_F(ImageLoading, StreamFailingItsCheckIsNamedAndStillLoaded)
{
    struct Case {
        const char* fileName;
        int slot;
        std::vector<std::uint8_t> (*stored)();
    };
    for (const Case test : {Case{"map2.dat", reflectionSlot, storedReflection},
                            Case{"map1.dat", refractionSlot, storedRefraction}}) {
        SCOPED_TRACE(test.fileName);
        maps.renew();
        water = std::make_unique<WaterSurface>(2, WithoutGraphics{});
        const int bytes = imageBytesPerPixel(test.slot);
        ASSERT_TRUE(support::writeGzipFile(maps.file("map2.dat"), support::imageHeader(4), storedReflection()));
        ASSERT_TRUE(support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), storedRefraction()));
        // Overwrites one of the two good files just written. The other stays sound and must add no
        // line to the output.
        ASSERT_TRUE(support::writeGzipFileFailingItsCheck(maps.file(test.fileName), support::imageHeader(bytes), test.stored()));

        // The file's name and zlib's words alone: the plain "read error" line is kept for files
        // that give no pixels.
        EXPECT_EQ(load(), std::string(test.fileName) + ": incorrect data check\n");
        // Every pixel arrived; only the damaged bytes differ from the good image.
        const std::vector<std::uint8_t> good = inMemory(test.stored(), bytes);
        const std::uint8_t* slot = water->imagePixels[test.slot];
        std::size_t differing = 0;
        for (std::size_t i = 0; i < good.size(); ++i)
            differing += good[i] != slot[i] ? 1 : 0;
        EXPECT_GT(differing, 0u);
        // Exchanging red and blue moves bytes within a pixel but changes none, so the number of
        // differing bytes is the same here as in the file and cannot exceed the damaged stretch.
        EXPECT_LE(differing, support::damagedLength);
    }
}

// A relative folder counts from the working folder, and the lines say where that is: the demo
// passes its working folder itself.
TEST_F(ImageLoading, RelativeFolderIsNamedFromTheWorkingFolder)
{
    const std::string here = std::filesystem::current_path().string();
    const char* absent = "no-such-folder-of-maps";
    // The expected lines need a folder that does not exist, so the test stops here if the working
    // folder happens to have one of this name.
    ASSERT_FALSE(std::filesystem::exists(absent));
    const std::string printed = stdoutOf([this, absent] { water->loadImages(absent); });
    std::string expected;
    for (const char* fileName : {"map2.dat", "map1.dat"})
        expected += std::string(openError) + fileName + ": cannot open it in " + here + "/" + absent
            + ": No such file or directory\n";
    EXPECT_EQ(printed, expected);

    // The second half needs a working folder without maps. The first half has been checked by now,
    // so skipping gives up only the rest.
    if (std::filesystem::exists("map1.dat") || std::filesystem::exists("map2.dat"))
        GTEST_SKIP() << "the working folder " << here << " holds map files";
    std::string inWorkingFolder;
    for (const char* fileName : {"map2.dat", "map1.dat"})
        inWorkingFolder += std::string(openError) + fileName + ": cannot open it in " + here
            + ": No such file or directory\n";
    // The working folder itself is named by its path alone, with no "/." or other ending after it.
    EXPECT_EQ(stdoutOf([this] { water->loadImages(workingFolder); }), inWorkingFolder);
}

// The quiet read that the tools judge a map by: nothing printed, whole() only for a sound gzip
// stream of a header (which, if it is our own, names the slot's size) and exactly the slot's
// pixels, and the trouble in words that name no file. The demo's loader reads the same files by
// its own rule: it names what it cannot open or read, and takes the rest as it comes.
TEST_F(ImageLoading, QuietReadSaysWhetherTheFileCameWholeAndWhyNot)
{
    // One file and the two judgements on it. Both expressions must match the whole text, and an
    // empty one matches just the empty text, so an empty problem means a whole file and empty
    // demoLines mean that the loader prints nothing.
    struct Case {
        const char* what;
        int slot;
        bool (*make)(const std::filesystem::path& map); // writes the slot's file
        const char* problem;                              // a regular expression; empty: whole
        const char* demoLines;                            // what the demo's loader prints, likewise
    };
    namespace fs = std::filesystem;
    using Bytes = std::vector<std::uint8_t>;
    // The lambdas in the table become plain function pointers and so cannot capture anything. The
    // helpers are static, and the numbers constant expressions, so that they can be used without a
    // capture.
    static const auto gzipped = [](const fs::path& map, const Bytes& header, const Bytes& pixels) {
        return support::writeGzipFile(map, header, pixels);
    };
    // The floor gzipped, whole or cut in half.
    static const auto floorCut = [](const fs::path& map, bool cut) {
        // The stream is written beside the map first and then copied, cut or not, so both cases go
        // through the same steps. The extra whole.gz is not a name the loader is given, and it
        // goes with the folder.
        const fs::path whole = map.parent_path() / "whole.gz";
        if (!gzipped(whole, support::imageHeader(3), storedRefraction()))
            return false;
        std::ifstream in(whole, std::ios::binary);
        Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (cut)
            bytes.resize(bytes.size() / 2);
        return writeBytes(map, bytes);
    };
    static const auto longer = [](Bytes pixels, std::size_t extra) {
        // Keeps the pixels and adds extra bytes of value 7 behind them, so the file is sound in
        // all but its length.
        pixels.resize(pixels.size() + extra, 7);
        return pixels;
    };
    // Another tool's header, whose words at our size's offsets name no size of ours.
    static const auto foreignHeader = [] {
        // Filled with 1 so that the words where our own header keeps its size make no size of
        // ours. The magic covers the first 12 bytes, its closing null included. Such a header must
        // be accepted, since only our own is held to the slot's size.
        Bytes header = support::imageHeader(3, 1);
        const char magic[] = "OTHER-TOOL\x1a";
        std::copy(std::begin(magic), std::end(magic), header.begin());
        return header;
    };
    constexpr std::uint64_t bombTail = std::uint64_t(4) << 30; // zeros past the pixels
    constexpr int floorSlot = refractionSlot;
    constexpr int skySlot = reflectionSlot;
    // The two judgements part where a file gives enough pixels but is not what the slot needs:
    // longer files, plain ones and maps of another size are problems to the quiet read, while the
    // loader takes them silently. With the sky's map as the floor the loader counts 262145 bytes,
    // one more than the sky has pixels for: the sky's header is a byte longer than the 45 that the
    // loader skips for a floor, and that byte counts as a pixel.
    const Case cases[] = {
        {"whole", floorSlot, [](const fs::path& map) { return floorCut(map, false); }, "", ""},
        {"whole, with our own header", floorSlot,
         [](const fs::path& map) { return gzipped(map, support::ownImageHeader(1024, 1024, 3), storedRefraction()); },
         "", ""},
        {"the sky whole, with our own header", skySlot,
         [](const fs::path& map) { return gzipped(map, support::ownImageHeader(256, 256, 4), storedReflection()); },
         "", ""},
        {"whole, with another tool's header", floorSlot,
         [](const fs::path& map) { return gzipped(map, foreignHeader(), storedRefraction()); }, "", ""},
        {"longer than its pixels", floorSlot,
         [](const fs::path& map) { return gzipped(map, support::imageHeader(3), longer(storedRefraction(), 100)); },
         "holds more than its 3145728 pixel bytes", ""},
        {"twice its pixels", skySlot,
         [](const fs::path& map) {
             // Adds as many bytes again as the pixels take, 262144 + 262144.
             return gzipped(map, support::imageHeader(4), longer(storedReflection(), reflectionBytes));
         },
         "holds more than its 262144 pixel bytes", ""},
        {"a gzip bomb", floorSlot,
         [](const fs::path& map) {
             // The pixels are sound and 4 GiB of zeros follow. The answer must come from the first
             // byte past the pixels; a reader that inflated to the end would be busy with the
             // zeros.
             return support::writeGzipBomb(map, support::imageHeader(3), storedRefraction(), bombTail);
         },
         "holds more than its 3145728 pixel bytes", ""},
        {"the sky's map as the floor", floorSlot,
         [](const fs::path& map) { return gzipped(map, support::ownImageHeader(256, 256, 4), storedReflection()); },
         "holds a 256 x 256 map of 4 bytes a pixel, not 1024 x 1024 of 3",
         "map1.dat: only 262145 of 3145728 pixel bytes\n"},
        {"the floor's map as the sky", skySlot,
         [](const fs::path& map) { return gzipped(map, support::ownImageHeader(1024, 1024, 3), storedRefraction()); },
         "holds a 1024 x 1024 map of 3 bytes a pixel, not 256 x 256 of 4", ""},
        {"our own header naming another size", floorSlot,
         [](const fs::path& map) { return gzipped(map, support::ownImageHeader(1024, 512, 3), storedRefraction()); },
         "holds a 1024 x 512 map of 3 bytes a pixel, not 1024 x 1024 of 3", ""},
        {"missing", floorSlot, [](const fs::path&) { return true; }, "cannot be opened: No such file or directory",
         "error opening tex file\nmap1.dat: cannot open it in .*: No such file or directory\n"},
        {"a directory", floorSlot, [](const fs::path& map) { return fs::create_directory(map); },
         "cannot be read: Is a directory", "read error\nmap1.dat: Is a directory\n"},
        {"a link to /dev/zero", floorSlot,
         [](const fs::path& map) {
             // The kind that is named must be that of the link's target: "a character device", not
             // a link. Reading it would give zeros without end.
             fs::create_symlink("/dev/zero", map);
             return true;
         },
         "is a character device", "error opening tex file\nmap1.dat: cannot open it in .*: it is a character device\n"},
        {"a socket", floorSlot, [](const fs::path& map) { return bindSocket(map); }, "is a socket",
         "error opening tex file\nmap1.dat: cannot open it in .*: it is a socket\n"},
        {"not deflate", floorSlot, [](const fs::path& map) { return writeBytes(map, corruptGzip); },
         "cannot be read: invalid block type", "read error\nmap1.dat: invalid block type\n"},
        {"empty", floorSlot, [](const fs::path& map) { return writeBytes(map, {}); },
         "holds only 0 of 3145728 pixel bytes", "map1.dat: only 0 of 3145728 pixel bytes\n"},
        {"plain and short", floorSlot,
         [](const fs::path& map) { return support::writePlainFile(map, support::imageHeader(3), Bytes(6)); },
         "is not a gzip stream", "map1.dat: only 6 of 3145728 pixel bytes\n"},
        {"plain and whole", floorSlot,
         [](const fs::path& map) {
             // Header, size and pixels are all right and just the compression is missing. The
             // quiet read refuses it, as a plain file has no checksum to prove it sound, while the
             // loader takes it.
             return support::writePlainFile(map, support::ownImageHeader(1024, 1024, 3), storedRefraction());
         },
         "is not a gzip stream", ""},
        {"cut in half", floorSlot, [](const fs::path& map) { return floorCut(map, true); },
         "cannot be read: unexpected end of file after \\d+ of 3145728 pixel bytes",
         "map1.dat: unexpected end of file after \\d+ of 3145728 pixel bytes\n"},
        {"failing its check", floorSlot,
         [](const fs::path& map) {
             // All the pixels arrive here, unlike in the cut file above, so neither text gives a
             // byte count.
             return support::writeGzipFileFailingItsCheck(map, support::imageHeader(3), storedRefraction());
         },
         "cannot be read: incorrect data check", "map1.dat: incorrect data check\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the last case's map, which would make "missing" find a file and the
        // directory, link and socket fail to be created. The surface is kept, since this test
        // judges words and not buffers.
        maps.renew();
        const char* fileName = c.slot == reflectionSlot ? "map2.dat" : "map1.dat";
        ASSERT_TRUE(c.make(maps.file(fileName)));
        ImageRead read;
        // The quiet read goes first and must print nothing, even for the files that the loader
        // complains about just below.
        EXPECT_EQ(stdoutOf([&] { read = water->readImage(c.slot, maps.path(), fileName); }), "");
        // whole() and the text of imageProblem must agree: the text is empty exactly when the file
        // came whole.
        EXPECT_EQ(read.whole(), c.problem[0] == '\0');
        const std::string problem = imageProblem(read);
        EXPECT_TRUE(std::regex_match(problem, std::regex(c.problem))) << problem;
        const std::string lines = stdoutOf([&] { water->loadImage(c.slot, maps.path(), fileName); });
        EXPECT_TRUE(std::regex_match(lines, std::regex(c.demoLines))) << lines;
    }
}

// A named pipe would keep an open waiting for a writer, and a device never ends: neither is
// opened. The demo names them as a map it cannot open and goes on. Should the reader wait on the
// pipe all the same, the test opens the other end to let it go and fails.
TEST_F(ImageLoading, PipesAndDevicesAreNamedAndNeverOpened)
{
    struct Case {
        const char* what;
        std::string folder;
        const char* fileName;
        const char* kind;
    };
    // Made once for the whole test: the folder is not renewed between these cases, and the two
    // devices are read from /dev itself.
    ASSERT_EQ(mkfifo(maps.file("map1.dat").c_str(), 0600), 0);
    const Case cases[] = {
        {"a named pipe", maps.path(), "map1.dat", "a named pipe"},
        {"/dev/zero", "/dev", "zero", "a character device"},
        {"/dev/null", "/dev", "null", "a character device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs on a thread of its own so that an open that hangs can be noticed. The capture of
        // stdout takes in the whole process, so this thread prints nothing until the result is
        // there.
        auto reading = std::async(std::launch::async, [&] {
            ImageRead read;
            const std::string quiet = stdoutOf([&] { read = water->readImage(refractionSlot, c.folder.c_str(), c.fileName); });
            const std::string lines = stdoutOf([&] { water->loadImage(refractionSlot, c.folder.c_str(), c.fileName); });
            return std::tuple{read, quiet, lines};
        });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Each open for writing lets an open that waits go on, and its close ends the reads.
            const std::filesystem::path path = std::filesystem::path(c.folder) / c.fileName;
            do {
                // O_NONBLOCK makes this open return at once with an error while no reader waits,
                // instead of hanging as well. It is repeated because the quiet read and the loader
                // may each wait on the pipe in turn.
                const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    close(writer);
            } while (reading.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
            // Added only after the reader has ended. A future from std::async waits for its thread
            // when it is destroyed, so leaving the test earlier would hang it.
            ADD_FAILURE() << "the reader waited on " << c.what;
        }
        const auto [read, quiet, lines] = reading.get();
        EXPECT_EQ(quiet, "");
        EXPECT_FALSE(read.whole());
        EXPECT_EQ(imageProblem(read), std::string("is ") + c.kind);
        EXPECT_EQ(lines, std::string(openError) + c.fileName + ": cannot open it in " + c.folder + ": it is " + c.kind + "\n");
    }
}

// Both files, each bad one named with its trouble, in the order they are read.
TEST_F(ImageLoading, ReadingBothNamesEachBadFile)
{
    // Starts with text in it to show that readImages replaces what the string held and does not
    // add to it.
    std::string problems = "left over";
    ASSERT_TRUE(support::writeGzipFile(maps.file("map2.dat"), support::imageHeader(4), storedReflection()));
    ASSERT_TRUE(support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), storedRefraction()));
    EXPECT_TRUE(water->readImages(maps.path(), problems));
    EXPECT_EQ(problems, "");
    EXPECT_TRUE(slotHolds(*water, reflectionSlot, inMemory(storedReflection(), 4)));
    EXPECT_TRUE(slotHolds(*water, refractionSlot, inMemory(storedRefraction(), 3)));

    std::filesystem::remove(maps.file("map2.dat"));
    ASSERT_TRUE(writeBytes(maps.file("map1.dat"), corruptGzip));
    EXPECT_FALSE(water->readImages(maps.path(), problems));
    // One line for both files, joined by "; ", with map2.dat first. The second file is read
    // although the first one failed.
    EXPECT_EQ(problems, "map2.dat cannot be opened: No such file or directory; map1.dat cannot be read: invalid block type");
}

// ---- Failures during construction, on a real GL context --------------------------------------

class ImageFailures : public support::GlTest {
protected:
    MapsFolder maps;
};

TEST_F(ImageFailures, MissingFilesAreReportedAndConstructionCompletes)
{
    struct Case {
        bool reflectionPresent, refractionPresent;
    };
    // The three ways in which at least one file is missing. The reload test below begins with both
    // present.
    const Case cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "map2.dat " << test.reflectionPresent << ", map1.dat "
                                          << test.refractionPresent);
        maps.renew();
        // The lines for map2.dat come first, in the order of reading; a file that is there adds
        // nothing.
        const std::string output = (test.reflectionPresent ? "" : maps.notOpened("map2.dat"))
            + (test.refractionPresent ? "" : maps.notOpened("map1.dat"));
        if (test.reflectionPresent) {
            ASSERT_TRUE(support::writeGzipFile(maps.file("map2.dat"), support::imageHeader(4), storedReflection()));
        }
        if (test.refractionPresent) {
            ASSERT_TRUE(support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), storedRefraction()));
        }

        std::unique_ptr<WaterSurface> surface;
        EXPECT_EQ(stdoutOf([&] { surface = std::make_unique<WaterSurface>(2, maps.path(), PassRequest::asTheBoardAllows); }), output);
        ASSERT_NE(surface, nullptr);
        // Missing files do not keep the textures from being made: both names exist in GL and the
        // surface counts as ready.
        EXPECT_EQ(surface->texturesReady, 1);
        EXPECT_TRUE(glIsTexture(reflectionTexture));
        EXPECT_TRUE(glIsTexture(refractionTexture));
        // Works in both directions: a file that is there must fill its slot, and the slot of a
        // missing one must not hold the pattern.
        EXPECT_EQ(slotHolds(*surface, reflectionSlot, inMemory(storedReflection(), 4)), test.reflectionPresent);
        EXPECT_EQ(slotHolds(*surface, refractionSlot, inMemory(storedRefraction(), 3)), test.refractionPresent);
    }
}

// The other way a file can fail during construction: the folder entry exists and opens, but
// reading it fails. The reflection image, read before it, must be untouched by this.
TEST_F(ImageFailures, ReadErrorOnTheFloorImageLetsConstructionComplete)
{
    ASSERT_TRUE(support::writeGzipFile(maps.file("map2.dat"), support::imageHeader(4), storedReflection()));
    ASSERT_TRUE(std::filesystem::create_directory(maps.file("map1.dat")));
    std::unique_ptr<WaterSurface> surface;
    EXPECT_EQ(stdoutOf([&] { surface = std::make_unique<WaterSurface>(2, maps.path(), PassRequest::asTheBoardAllows); }),
              std::string(readError) + "map1.dat: Is a directory\n");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->texturesReady, 1);
    EXPECT_TRUE(slotHolds(*surface, reflectionSlot, inMemory(storedReflection(), 4)));
}

// New files in place of the old ones (the page's own pictures): both are read again and go up as
// at start-up, the floor whole even when its buffer holds the reduction of an earlier upload.
TEST_F(ImageFailures, ReloadReadsReplacedFilesAndUploadsThemAgain)
{
    ASSERT_TRUE(support::writeGzipFile(maps.file("map2.dat"), support::imageHeader(4), storedReflection()));
    ASSERT_TRUE(support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), storedRefraction()));
    std::unique_ptr<WaterSurface> surface;
    EXPECT_EQ(stdoutOf([&] { surface = std::make_unique<WaterSurface>(2, maps.path(), PassRequest::asTheBoardAllows); }), "");
    ASSERT_NE(surface, nullptr);
    // The limit of 512 is below the floor's side of 1024, so the start of its buffer now holds
    // reduced pixels. A reload that used the buffer as it is would upload those.
    surface->createTextures(refractionSide / 2); // as on a small board: the floor buffer is reduced

    auto reflection = storedReflection();
    auto refraction = storedRefraction();
    // Reversing all the bytes gives files of the same size with other contents, so neither an old
    // buffer nor an old texture can pass for the new one.
    std::reverse(reflection.begin(), reflection.end());
    std::reverse(refraction.begin(), refraction.end());
    ASSERT_TRUE(support::writeGzipFile(maps.file("map2.dat"), support::imageHeader(4), reflection));
    ASSERT_TRUE(support::writeGzipFile(maps.file("map1.dat"), support::imageHeader(3), refraction));
    EXPECT_EQ(stdoutOf([&] { surface->reloadImages(maps.path()); }), "");
    EXPECT_TRUE(slotHolds(*surface, reflectionSlot, inMemory(reflection, 4)));
    EXPECT_TRUE(slotHolds(*surface, refractionSlot, inMemory(refraction, 3)));

    struct Case {
        GLuint texture;
        GLenum format;
        int side;
        std::vector<std::uint8_t> pixels;
    };
    for (const Case& test : {Case{reflectionTexture, GL_RGBA, reflectionSide, inMemory(reflection, 4)},
                             Case{refractionTexture, GL_RGB, refractionSide, inMemory(refraction, 3)}}) {
        SCOPED_TRACE(testing::Message() << "texture " << test.texture);
        glBindTexture(GL_TEXTURE_2D, test.texture);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        // The full side, also for the floor, whose last upload was the reduced one.
        EXPECT_EQ(width, test.side);
        std::vector<std::uint8_t> uploaded(test.pixels.size());
        // With an alignment of 1, rows come back without padding at any width, so the bytes line
        // up with test.pixels.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, test.format, GL_UNSIGNED_BYTE, uploaded.data());
        EXPECT_TRUE(uploaded == test.pixels);
    }
}

// ---- The 4 x 4 reduction ---------------------------------------------------------------------

class ShrinkImage : public testing::Test {
protected:
    // A pixel of the full image, 1024 to a row. It is meant for filling the buffer before
    // shrinkImage, which writes its result over the start of the same buffer.
    std::uint8_t* pixel(int row, int column)
    {
        return water->imagePixels[refractionSlot] + (std::size_t(row) * refractionSide + column) * 3;
    }
    // A pixel of the result, packed at the start of the buffer with 256 to a row. reduced(1, 0) is
    // at byte 768, where the full image has pixel (0, 256), so it has a meaning only after
    // shrinkImage.
    const std::uint8_t* reduced(int row, int column) const
    {
        return water->imagePixels[refractionSlot] + (std::size_t(row) * (refractionSide / 4) + column) * 3;
    }

    std::unique_ptr<WaterSurface> water = std::make_unique<WaterSurface>(2, WithoutGraphics{});
};

TEST_F(ShrinkImage, TruncatingMeanOfEachChannel)
{
    // Block (0, 0): red sums to 31, green is all 255, blue sums to 32.
    // Block (0, 1): red is all 255, green sums to 16, blue to 15.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            std::uint8_t* first = pixel(row, column);
            // The sums are picked to tell truncating from rounding: 31 / 16 gives 1 and 15 / 16
            // gives 0, where rounding would give 2 and 1. Sums of 32 and 16 divide evenly into 2
            // and 1.
            first[0] = row == 0 && column == 0 ? 31 : 0;
            first[1] = 255;
            first[2] = 2;
            std::uint8_t* second = pixel(row, column + 4);
            second[0] = 255;
            second[1] = 1;
            second[2] = row == 3 && column == 3 ? 0 : 1;
        }
    }
    water->shrinkImage(refractionSlot);
    EXPECT_EQ(std::vector<int>(reduced(0, 0), reduced(0, 0) + 3), (std::vector<int>{1, 255, 2}));
    EXPECT_EQ(std::vector<int>(reduced(0, 1), reduced(0, 1) + 3), (std::vector<int>{255, 1, 0}));
    // shrinkImage leaves the recorded size at that of the full image. Whoever uses the buffer
    // afterwards has to know that it holds a quarter of each side.
    EXPECT_EQ(water->imageWidth[refractionSlot], refractionSide);
    EXPECT_EQ(water->imageHeight[refractionSlot], refractionSide);
}

// Every block gets its own pair of numbers, all its 16 pixels alike, so each mean is exact. Since
// the result goes into the buffer that is being read, the test also fails if a block is
// overwritten before it has been averaged.
TEST_F(ShrinkImage, BlocksInRowMajorOrder)
{
    for (int row = 0; row < refractionSide; ++row) {
        for (int column = 0; column < refractionSide; ++column) {
            const int a = row / 4;
            const int b = column / 4;
            std::uint8_t* p = pixel(row, column);
            p[0] = std::uint8_t(a);
            p[1] = std::uint8_t(b);
            // The constant keeps this channel from being 0 wherever a equals b: block (0, 0) holds
            // 0, 0, 90.
            p[2] = std::uint8_t(a ^ b ^ 0x5A);
        }
    }
    const std::vector<std::uint8_t> before(pixel(0, 0), pixel(0, 0) + refractionBytes);
    water->shrinkImage(refractionSlot);
    for (int a = 0; a < refractionSide / 4; ++a) {
        for (int b = 0; b < refractionSide / 4; ++b) {
            const std::uint8_t* p = reduced(a, b);
            ASSERT_EQ(p[0], a) << a << ", " << b;
            ASSERT_EQ(p[1], b) << a << ", " << b;
            ASSERT_EQ(p[2], (a ^ b ^ 0x5A)) << a << ", " << b;
        }
    }
    // Only the first sixteenth of the buffer is rewritten.
    const std::size_t reducedBytes = refractionBytes / 16;
    // Shows that the result is packed: 3145728 / 16 = 196608 bytes change, and from there on the
    // full image's old pixels remain.
    EXPECT_TRUE(std::equal(before.begin() + std::ptrdiff_t(reducedBytes), before.end(), pixel(0, 0) + reducedBytes));
}

TEST_F(ShrinkImage, BlockEdges)
{
    struct Case {
        int row, column;    // the one lit source pixel
        int reducedIndex;   // the output pixel it lands in
    };
    // The index is row / 4 x 256 + column / 4. Pixels (3, 3) and (0, 4) lie on either side of a
    // block's edge and land in 0 and 1, (7, 3) lands in 256, and the last pixel in 255 x 256 + 255
    // = 65535.
    const Case cases[] = {
        {0, 0, 0},   {3, 3, 0},     {0, 4, 1},        {3, 7, 1},
        {4, 0, 256}, {7, 3, 256},   {1023, 1023, 65535},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.row << ", " << test.column);
        // A new surface has all pixels at zero, so the one lit below is the only source of light.
        water = std::make_unique<WaterSurface>(2, WithoutGraphics{});
        std::uint8_t* lit = pixel(test.row, test.column);
        lit[0] = 160;
        lit[1] = 16;
        lit[2] = 255;
        water->shrinkImage(refractionSlot);
        const std::uint8_t* out = reduced(0, 0);
        // Looks at all 256 x 256 output pixels, so light that leaks into a neighbouring block is
        // found too. The lit pixel is shared among 16: 160 gives 10, 16 gives 1, and 255 gives 15,
        // the fraction dropped.
        for (int i = 0; i < 65536; ++i) {
            const bool hit = i == test.reducedIndex;
            ASSERT_EQ(out[3 * i], hit ? 10 : 0) << "output pixel " << i;
            ASSERT_EQ(out[3 * i + 1], hit ? 1 : 0) << "output pixel " << i;
            ASSERT_EQ(out[3 * i + 2], hit ? 15 : 0) << "output pixel " << i;
        }
    }
}

// The largest sum there is, 16 x 255 = 4080, is far more than a byte holds; a sum kept too narrow
// would come out darker than 255.
TEST_F(ShrinkImage, AllWhiteStaysWhite)
{
    std::fill_n(pixel(0, 0), refractionBytes, std::uint8_t(255));
    water->shrinkImage(refractionSlot);
    EXPECT_TRUE(std::all_of(reduced(0, 0), reduced(0, 0) + refractionBytes / 16, [](std::uint8_t b) { return b == 255; }));
}

TEST_F(ShrinkImage, NoBufferNoWork)
{
    // Frees the buffer and leaves null in the slot in one step, so the surface does not keep a
    // pointer to freed memory. shrinkImage must then return without touching the slot.
    delete[] std::exchange(water->imagePixels[refractionSlot], nullptr);
    water->shrinkImage(refractionSlot);
    EXPECT_EQ(water->imagePixels[refractionSlot], nullptr);
}

} // namespace
} // namespace vellmar
