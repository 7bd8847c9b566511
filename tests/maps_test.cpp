// vellmar-maps: the default images are deterministic, tile, and read back through the demo's own
// loader; converted pictures keep their colours, orientation and alpha; bad input fails cleanly.
#include "maps/convert.h"
#include "maps/mapFile.h"
#include "maps/proceduralMaps.h"
#include "support/childProcess.h"
#include "support/glFixture.h"
#include "water/waterSurface.h"

#include <stb_image_write.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vellmar;
using namespace vellmar::maps;
using vellmar::support::GlTest;

namespace {

// A fresh directory per test, removed afterwards.
class ScratchDirectory {
public:
    // mkdtemp rewrites the six X's in place, so the pattern is held in a string of its own with a
    // writable buffer. If no directory can be made, path keeps its empty default.
    ScratchDirectory()
    {
        std::string pattern = (fs::temp_directory_path() / "vellmar-maps-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~ScratchDirectory()
    {
        // The error_code overload reports a failed removal here instead of throwing a
        // filesystem_error, which would end the process if it left a destructor. Symbolic links
        // are removed as links, so the one to /dev/zero that a test makes is unlinked and its
        // target left alone.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// A file that cannot be opened gives the same empty string as an empty one, so a caller comparing
// two files must also check that there was something to compare. The stream buffer iterators take
// the bytes as they are, blanks and line ends included.
std::string fileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Returns nothing when the file cannot be opened, and what was unpacked so far when the data
// breaks off, so callers check the length first. zlib hands over a file that is not gzip
// unchanged: the gzip signature needs a check of its own.
std::vector<std::uint8_t> gunzip(const fs::path& path)
{
    std::vector<std::uint8_t> content;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
        return content;
    std::uint8_t buffer[65536];
    int count = 0;
    // gzread gives 0 at the end of the data and a negative number on an error; both end the loop.
    while ((count = gzread(file, buffer, sizeof buffer)) > 0)
        content.insert(content.end(), buffer, buffer + count);
    gzclose(file);
    return content;
}

struct RunResult {
    // Stays -1 when the tool could not be started, or did not end by exiting within the wait. The
    // tests expect 0, 1 or 2, so -1 fails them all.
    int status = -1;
    std::string errors; // standard error
    std::string output; // standard output
    // In KiB. It is 0 when nothing is known of the run, which passes an upper limit, so a test of
    // the memory needs the test of the status beside it.
    long peakMemoryKiB = 0;
};

// Runs the tool to its end with both output streams going to files, reads these back and deletes
// them. Files take output of any length without a reader, so the tool cannot stall on a full pipe.
// Nothing is left in the directory of errorFile, which lets tests count its entries right after a
// run.
RunResult runTool(const std::vector<std::string>& arguments, const fs::path& errorFile)
{
    // Lies beside the error file: "errors" gets "errors.out". That directory must exist and be
    // writable before the call.
    const fs::path outputFile = errorFile.string() + ".out";
    // O_TRUNC matters because a test may run the tool many times with the same error file name.
    const int errors = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    vellmar::support::Launch launch;
    launch.arguments = {VELLMAR_MAPS_TOOL};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.standardOutput = output;
    launch.standardError = errors;
    vellmar::support::ChildProcess tool;
    RunResult result;
    if (errors >= 0 && output >= 0 && tool.start(launch)) {
        const auto termination = tool.waitForExit(std::chrono::minutes(2));
        // A tool killed by a signal has a termination but no exit, and counts as -1 just as one
        // that gave no termination within the two minutes.
        result.status = termination && termination->exited ? termination->status : -1;
        result.peakMemoryKiB = termination ? termination->peakMemoryKiB : 0;
    }
    ::close(errors);
    ::close(output);
    result.errors = fileBytes(errorFile);
    result.output = fileBytes(outputFile);
    // Deleted before returning, or the tests that count directory entries would find these two as
    // well.
    fs::remove(errorFile);
    fs::remove(outputFile);
    return result;
}

// Lists one level, without descending, and in no particular order: callers use the number of names
// or whether there are any, not their sequence.
std::vector<std::string> directoryEntries(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

// A picture in four flat quadrants, written as PNG, top row first as pictures are.
struct Quadrants {
    // Red, green, blue and alpha. The fourth value is left out when the picture is written with
    // three channels.
    std::uint8_t topLeft[4], topRight[4], bottomLeft[4], bottomRight[4];
};

// Returns nothing because ASSERT_NE needs a void function. A failed write returns from this helper
// alone; the calling test goes on, already marked as failed.
void writeQuadrantPng(const fs::path& path, const Quadrants& colours, int channels)
{
    // Quadrants of 20 x 20 pixels. A point at a quarter of the picture's width and height is 10
    // pixels away from the nearest change of colour, which leaves room for the blur of scaling.
    constexpr int side = 40;
    std::vector<std::uint8_t> pixels(std::size_t(side) * side * channels);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // y counts down from the top of the picture: (x 0, y 0) takes topLeft, (x 39, y 0)
            // topRight and (x 39, y 39) bottomRight.
            const std::uint8_t* colour = y < side / 2 ? (x < side / 2 ? colours.topLeft : colours.topRight)
                                                      : (x < side / 2 ? colours.bottomLeft : colours.bottomRight);
            std::copy_n(colour, channels, &pixels[(std::size_t(y) * side + x) * channels]);
        }
    }
    ASSERT_NE(stbi_write_png(path.c_str(), side, side, channels, pixels.data(), side * channels), 0);
}

// Finds a pixel in the loaded rows, which follow one another without padding. In a floor 1024
// wide, x 17 in row 900 begins at byte (900 * 1024 + 17) * 3 = 2764851. Neither the slot nor the
// position is checked, and the pointer leads into the surface's own image, so it must not outlive
// that.
const std::uint8_t* loadedPixel(const WaterSurface& surface, int slot, int x, int row)
{
    const int bytes = slot == reflectionSlot ? 4 : 3;
    return surface.imagePixels[slot] + (std::size_t(row) * surface.imageWidth[slot] + x) * bytes;
}

void expectColour(const std::uint8_t* actual, const std::uint8_t* expected, int channels, const char* where)
{
    // One step of difference is allowed for rounding. Being expectations, not assertions, these
    // report all the channels that are off.
    for (int k = 0; k < channels; ++k)
        EXPECT_NEAR(int(actual[k]), int(expected[k]), 1) << where << ", channel " << k;
}

} // namespace

TEST(MapsGenerate, RunsTwiceToIdenticalFilesOfTheDemosSizes)
{
    ScratchDirectory first;
    ScratchDirectory second;
    ASSERT_EQ(runTool({"generate", first.path.string()}, second.path / "errors").status, 0);
    // The target is two directories deep and neither exists yet, so the tool has to create both.
    // Each run's error file goes into the other run's directory, away from the files being made.
    ASSERT_EQ(runTool({"generate", (second.path / "made" / "here").string()}, first.path / "errors").status, 0);

    struct Case {
        const char* name;
        int side;
        int bytesPerPixel;
    };
    for (const Case& c : {Case{floorFileName, floorSide, 3}, Case{skyFileName, skySide, 4}}) {
        SCOPED_TRACE(c.name);
        const auto bytes = fileBytes(first.path / c.name);
        EXPECT_EQ(bytes, fileBytes(second.path / "made" / "here" / c.name));
        // Two missing files would have compared equal above, both being empty. This shows there is
        // content, and keeps the substr calls below in range.
        ASSERT_GT(bytes.size(), 10u);
        EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b"); // gzip
        // Bytes 4 to 7 of a gzip header hold the time. Were it filled in, two runs at different
        // moments would give different files from the same pixels.
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "a modification time in the gzip header";

        const auto content = gunzip(first.path / c.name);
        // Comes to 3145773 bytes for the floor (45 + 1024 * 1024 * 3) and 262190 for the sky (46 +
        // 256 * 256 * 4). An assertion, since the lines below index into the content.
        ASSERT_EQ(content.size(), std::size_t(42 + c.bytesPerPixel) + std::size_t(c.side) * c.side * c.bytesPerPixel);
        EXPECT_EQ(std::string(content.begin(), content.begin() + 11), "VELLMAR-MAP");
        // The side is stored low byte first: 1024 is 0 then 4, and 0 | 4 << 8 gives 1024 again.
        EXPECT_EQ(content[12] | content[13] << 8, c.side);
        EXPECT_EQ(content[20], c.bytesPerPixel);
    }
    EXPECT_EQ(directoryEntries(first.path).size(), 2u) << "no temporary file left behind";
}

// The generator is computed axis by axis for speed, and the browser page makes its maps with it
// too (web/tests checks the page's against these files): every pixel stays what the plain
// per-pixel formula gave, pinned here by a CRC-32 of the pixels.
TEST(MapsGenerate, PaintsThePixelsOfThePlainFormula)
{
    struct Case {
        const char* name;
        Image image;
        uLong crc;
    };
    // A deliberate change to either picture, even by one step in one channel, needs a new number
    // here.
    const Case cases[] = {{"floor", makeFloor(), 0x8f146f17}, {"sky", makeSky(), 0x3657f706}};
    for (const Case& c : cases)
        EXPECT_EQ(crc32(0, c.image.pixels.data(), uInt(c.image.pixels.size())), c.crc) << c.name;
}

// The page paints its maps a band of rows per call between tasks: bands of any size, nothing
// painted for a band of none, give the pixels of the one-call painting, and the painting says it
// is complete only after its last row.
template <class PaintingKind>
void expectBandsPaintTheWhole(const char* name, const Image& whole)
{
    PaintingKind painting;
    // Bands of no rows or fewer must leave the position alone as well as the pixels; if they moved
    // it, the count of rows below would no longer agree.
    EXPECT_FALSE(painting.paintRows(0)) << name;
    EXPECT_FALSE(painting.paintRows(-3)) << name;
    int rows = 0;
    bool complete = false;
    // The sizes run 1, 6, 11 and so on to 41, then 9, 14 and on, so bands end at uneven places.
    // With 256 rows the sum reaches 255, still incomplete, and the next band of 29 runs far past
    // the end with one row left to paint: a band larger than the remainder must be cut short.
    for (int band = 1; !complete; band = band % 37 + 5) {
        complete = painting.paintRows(band);
        rows += band;
        // rows counts what was asked for, not what was painted, and may end above the height.
        EXPECT_EQ(complete, rows >= whole.height) << name << " after " << rows << " rows";
    }
    // Made before the pixels are compared, so this extra call must not have altered the picture
    // either.
    EXPECT_TRUE(painting.paintRows(1)) << name << ": a complete painting stays complete";
    EXPECT_EQ(painting.image().pixels, whole.pixels) << name;
    EXPECT_EQ(painting.image().width, whole.width) << name;
    EXPECT_EQ(painting.image().bytesPerPixel, whole.bytesPerPixel) << name;
}

TEST(MapsGenerate, PaintsInBandsThePixelsOfOneCall)
{
    expectBandsPaintTheWhole<FloorPainting>("floor", makeFloor());
    expectBandsPaintTheWhole<SkyPainting>("sky", makeSky());
}

TEST(MapsGenerate, FloorRepeatsWithoutASeam)
{
    // The wrap from the last column to the first crosses a joint between tiles, as the middle of
    // the texture does (an even number of tiles each way): the wrap may be no harsher.
    const Image floor = makeFloor();
    // How much two pixels differ: the absolute differences of red, green and blue added up. From
    // (10, 20, 30) to (13, 18, 30) it is 3 + 2 + 0 = 5.
    auto step = [&](int x0, int row0, int x1, int row1) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k)
            sum += std::abs(int(floor.pixel(x0, row0)[k]) - int(floor.pixel(x1, row1)[k]));
        return sum;
    };
    constexpr int last = floorSide - 1;
    constexpr int middle = floorSide / 2;
    // Sums along the whole edge, S for the wrap between columns 1023 and 0, T for the wrap between
    // the last and first rows. Each is held against the joint between 511 and 512 in its own
    // direction, so the limit follows the picture's own contrast and needs no fixed number.
    double seamS = 0.0, middleS = 0.0, seamT = 0.0, middleT = 0.0;
    for (int i = 0; i < floorSide; ++i) {
        seamS += step(last, i, 0, i);
        middleS += step(middle - 1, i, middle, i);
        seamT += step(i, last, i, 0);
        middleT += step(i, middle - 1, i, middle);
    }
    EXPECT_LE(seamS, middleS);
    EXPECT_LE(seamT, middleT);
}

TEST(MapsGenerate, SkyReflectsWeaklyAtTheCentreAndStronglyAtTheRim)
{
    struct Case {
        double s, t, low, high;
    };
    const Case cases[] = {
        {0.5, 0.5, 0.10, 0.20},   // flat water looking straight down
        {0.95, 0.5, 0.70, 0.80},  // a normal lying flat: the rim
        {0.5, 0.05, 0.70, 0.80},
        {0.0, 0.0, 0.70, 0.80},   // beyond the rim, only reached by filtering
    };
    for (const Case& c : cases)
        EXPECT_TRUE(fresnelAlpha(c.s, c.t) >= c.low && fresnelAlpha(c.s, c.t) <= c.high)
            << c.s << ", " << c.t << ": " << fresnelAlpha(c.s, c.t);
    // The comparison is strict, so a flat stretch on the way from the centre to the rim fails just
    // as a drop does.
    for (double s = 0.5; s < 0.95; s += 0.05)
        EXPECT_LT(fresnelAlpha(s, 0.5), fresnelAlpha(s + 0.05, 0.5)) << s;
}

TEST_F(GlTest, MapsGenerateFilesTheDemoLoads)
{
    ScratchDirectory directory;
    ASSERT_EQ(runTool({"generate", directory.path.string()}, directory.path / "errors").status, 0);
    const Image floor = makeFloor();
    const Image sky = makeSky();

    // The loader's complaints are caught from standard output, so the capture has to begin before
    // the surface is constructed, which is when it loads the maps.
    testing::internal::CaptureStdout();
    const WaterSurface surface(2, directory.path.c_str(), PassRequest::asTheBoardAllows);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the loader complained";

    // Corners, the centre and an uneven place, given for the 1024-wide floor. Swapped rows and
    // columns or a flipped picture would show at (17, 900).
    const int places[][2] = {{0, 0}, {1023, 0}, {17, 900}, {512, 512}, {1023, 1023}};
    for (const auto& place : places)
        expectColour(loadedPixel(surface, refractionSlot, place[0], place[1]), floor.pixel(place[0], place[1]), 3,
                     "floor");
    for (const auto& place : places) {
        // The sky is a quarter as wide: (1023, 0) becomes (255, 0) and (17, 900) becomes (4, 225),
        // all inside 256 x 256.
        const int x = place[0] / 4;
        const int row = place[1] / 4;
        expectColour(loadedPixel(surface, reflectionSlot, x, row), sky.pixel(x, row), 4, "sky");
    }
    // The centre's alpha is at most 0.20 * 255 = 51 and the rim's at least 0.70 * 255, about 178,
    // so a gap of 100 leaves a margin. Places 10 and 245 lie at 10.5 / 256 = 0.041 and 245.5 / 256
    // = 0.959, just beyond the rim at 0.45 from the centre.
    const int centreAlpha = loadedPixel(surface, reflectionSlot, 128, 128)[3];
    for (const auto& rim : {std::pair{128, 10}, std::pair{10, 128}, std::pair{128, 245}})
        EXPECT_LT(centreAlpha + 100, loadedPixel(surface, reflectionSlot, rim.first, rim.second)[3]);
}

// The maps the tool writes are what the programs that refuse a broken map take whole: our own
// header names each one's size, so one in the other's place is refused by it.
TEST(MapsGenerate, FilesAreReadWholeEachInItsOwnPlaceOnly)
{
    ScratchDirectory directory;
    ASSERT_EQ(runTool({"generate", directory.path.string()}, directory.path / "errors").status, 0);
    WaterSurface surface(2, WithoutGraphics{});
    std::string problems;
    EXPECT_TRUE(surface.readImages(directory.path.c_str(), problems)) << problems;

    const fs::path swapped = directory.path / "swapped";
    fs::create_directory(swapped);
    fs::copy_file(directory.path / floorFileName, swapped / skyFileName);
    fs::copy_file(directory.path / skyFileName, swapped / floorFileName);
    EXPECT_FALSE(surface.readImages(swapped.c_str(), problems));
    // Both files are named in the one string, so a first wrong map must not stop the second from
    // being examined.
    EXPECT_EQ(problems, "map2.dat holds a 1024 x 1024 map of 3 bytes a pixel, not 256 x 256 of 4; "
                        "map1.dat holds a 256 x 256 map of 4 bytes a pixel, not 1024 x 1024 of 3");
}

TEST(MapsConvert, KeepsColoursUprightInTheDemosChannelOrder)
{
    ScratchDirectory directory;
    // Red and blue differ in the first three, so exchanged channels are noticed. The last is
    // bright but fully transparent: a conversion that multiplied colours by alpha, or dropped the
    // colour of transparent pixels, would fail for the sky.
    const Quadrants colours = {{200, 40, 10, 255}, {20, 120, 240, 60}, {90, 200, 30, 128}, {250, 250, 250, 0}};

    struct Case {
        const char* option;
        int channels;        // of the picture
        int slot;
        int side;
    };
    for (const Case& c : {Case{"--floor", 3, refractionSlot, floorSide}, Case{"--env", 4, reflectionSlot, skySide}}) {
        SCOPED_TRACE(c.option);
        const fs::path picture = directory.path / "picture.png";
        const fs::path map = directory.path / "map.dat";
        writeQuadrantPng(picture, colours, c.channels);
        const RunResult run = runTool({"convert", c.option, picture.string(), map.string()}, directory.path / "errors");
        ASSERT_EQ(run.status, 0) << run.errors;

        WaterSurface surface(2, WithoutGraphics{});
        surface.loadImage(c.slot, directory.path.c_str(), map.filename().c_str());
        // Texture row 0 is the bottom of the picture; the quadrants' middles are far from any blur.
        const int low = c.side / 4;
        // 256 and 768 for the floor, 64 and 192 for the sky. As rows count from the bottom, the
        // top quadrants are looked up at the high row and the bottom ones at the low row.
        const int high = 3 * c.side / 4;
        const int channels = c.slot == reflectionSlot ? 4 : 3;
        expectColour(loadedPixel(surface, c.slot, low, high), colours.topLeft, channels, "top left");
        expectColour(loadedPixel(surface, c.slot, high, high), colours.topRight, channels, "top right");
        expectColour(loadedPixel(surface, c.slot, low, low), colours.bottomLeft, channels, "bottom left");
        expectColour(loadedPixel(surface, c.slot, high, low), colours.bottomRight, channels, "bottom right");
    }
}

TEST(MapsConvert, SkyWithoutAlphaGetsTheFresnelAlphaOrTheConstant)
{
    ScratchDirectory directory;
    const fs::path picture = directory.path / "sky.png";
    // Written with three channels, so the zero alphas in the list do not reach the file and the
    // converter finds a picture without alpha.
    writeQuadrantPng(picture, {{70, 130, 220, 0}, {70, 130, 220, 0}, {70, 130, 220, 0}, {70, 130, 220, 0}}, 3);

    struct Case {
        std::vector<std::string> extra;
        int constant; // -1: the Fresnel alpha
    };
    // 0.5 * 255 = 127.5 is rounded up to 128; cutting it off would give 127.
    for (const Case& c : {Case{{}, -1}, Case{{"--alpha", "0.5"}, 128}, Case{{"--alpha", "1"}, 255}}) {
        SCOPED_TRACE(c.constant);
        const fs::path map = directory.path / "sky.dat";
        std::vector<std::string> arguments = {"convert", "--env", picture.string(), map.string()};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const RunResult run = runTool(arguments, directory.path / "errors");
        ASSERT_EQ(run.status, 0) << run.errors;

        WaterSurface surface(2, WithoutGraphics{});
        surface.loadImage(reflectionSlot, directory.path.c_str(), map.filename().c_str());
        for (const auto& place : {std::pair{128, 128}, std::pair{5, 128}, std::pair{200, 30}, std::pair{255, 255}}) {
            const auto [x, row] = place;
            const std::uint8_t* pixel = loadedPixel(surface, reflectionSlot, x, row);
            // The alpha is taken at the middle of the pixel, hence the half: x 128 lies at 128.5 /
            // 256 = 0.502. It is compared exactly, so the converter must use the same position and
            // the same rounding.
            const int expected = c.constant >= 0 ? c.constant
                                                 : int(std::lround(255.0 * fresnelAlpha((x + 0.5) / 256, (row + 0.5) / 256)));
            EXPECT_EQ(pixel[3], expected) << x << ", " << row;
            EXPECT_NEAR(pixel[0], 70, 1);
            EXPECT_NEAR(pixel[2], 220, 1);
        }
    }
}

// A file of this many bytes that takes no room on the disk: a hole, read as zeros.
void writeSparseFile(const fs::path& path, std::uintmax_t bytes)
{
    // Creates the file and closes it at once, as resize_file needs one that exists.
    std::ofstream{path};
    fs::resize_file(path, bytes);
}

TEST(MapsConvert, BadInputFailsWithAMessageAndLeavesNoFile)
{
    ScratchDirectory directory;
    // Inputs and outputs have directories of their own, so after each case an empty out/ and a
    // count of two above it show that nothing was left behind.
    const fs::path in = directory.path / "in";
    fs::create_directory(in);
    const fs::path good = in / "good.png";
    writeQuadrantPng(good, {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}, 3);
    // Kept to show that no case alters the picture, above all the two that name it as their own
    // output, directly and through a link.
    const std::string goodBytes = fileBytes(good);
    std::ofstream(in / "notes.txt") << "this is not a picture\n";
    std::ofstream(in / "empty.png");
    {
        // A BMP header claiming 40000 x 40000 pixels, and nothing after it.
        std::uint8_t header[54] = {'B', 'M'};
        // The fields of a BMP header, low byte first: the pixels begin at 54, the second header is
        // 40 bytes long, width and height are at 18 and 22, then 1 plane and 24 bits a pixel.
        // 40000 is 0x9c40, stored as 0x40, 0x9c.
        header[10] = 54;
        header[14] = 40;
        for (int offset : {18, 22}) {
            header[offset] = 40000 & 0xff;
            header[offset + 1] = 40000 >> 8;
        }
        header[26] = 1;
        header[28] = 24;
        std::ofstream(in / "huge.bmp", std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // A PNG's signature and header chunk claiming 100000 x 100000 RGB pixels, and nothing after
    // them: stb refuses the size itself.
    const std::uint8_t hugePng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                    0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 2, 0, 0, 0, 0, 0, 0, 0};
    // PNG stores numbers high byte first: 0, 1, 0x86, 0xa0 is 0x186a0, or 100000.
    std::ofstream(in / "huge.png", std::ios::binary).write(reinterpret_cast<const char*>(hugePng), sizeof hugePng);
    // A GIF's header claiming 20000 x 20000 pixels, whose size stb keeps to itself when it refuses it.
    const std::uint8_t hugeGif[] = {'G', 'I', 'F', '8', '9', 'a', 0x20, 0x4e, 0x20, 0x4e, 0, 0, 0};
    // GIF stores them low byte first: 0x20, 0x4e is 0x4e20, or 20000. The message expected below
    // must still give this size.
    std::ofstream(in / "huge.gif", std::ios::binary).write(reinterpret_cast<const char*>(hugeGif), sizeof hugeGif);
    // Formats stb could decode but the converter does not take: PNM and Radiance HDR.
    std::ofstream(in / "grey.pgm", std::ios::binary) << "P5\n2 2\n255\n" << std::string(4, '\x80');
    // Both files carry all their pixels, 2 x 2 of one byte and 2 x 1 of four, so the refusal is
    // for the format and not for missing data.
    std::ofstream(in / "sky.hdr", std::ios::binary) << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n"
                                                   << std::string(8, '\x80');
    // Beyond the 50 MB a picture file may hold, by one byte and by far; the limit itself is taken,
    // and then found to be no picture.
    writeSparseFile(in / "limit.jpg", 50'000'000);
    // One byte over still prints as 50.0 MB, which is why the expected message seems to name the
    // limit itself.
    writeSparseFile(in / "over.jpg", 50'000'001);
    // Holding this in memory would take about 1465000 KiB, far above the 256 << 10 = 262144 KiB
    // allowed to a run below.
    writeSparseFile(in / "large.jpg", 1'500'000'000);
    // Opening a pipe that has no writer for reading normally blocks, so the tool has to look at
    // the kind of file first. If it hung, runTool would give up after two minutes with status -1.
    ASSERT_EQ(mkfifo((in / "pipe.png").c_str(), 0644), 0);
    // Reading /dev/zero has no end, and the file's own name looks like a picture's: the tool must
    // follow the link to learn what it is.
    fs::create_symlink("/dev/zero", in / "zeros.jpg");
    fs::create_symlink("good.png", in / "link.png");
    const fs::path outDirectory = directory.path / "out";
    fs::create_directory(outDirectory);
    const std::string out = (outDirectory / "map.dat").string();
    // Unlike generate, convert is expected not to create a missing directory for its output.
    const std::string missingDirectory = (directory.path / "nowhere" / "map.dat").string();

    struct Case {
        std::vector<std::string> arguments;
        std::string message; // a part of the message
        int status;          // 2: the command line is wrong, 1: the work failed
    };
    // The message is looked for as a part of standard error, so a case pins just the words given.
    // The value nan has a case because comparisons with it are false: a test for below 0 or above
    // 1 would let it through.
    const Case cases[] = {
        {{}, "Usage: vellmar-maps", 2},
        {{"paint"}, "unknown command 'paint'", 2},
        {{"--paint"}, "unknown option '--paint'", 2},
        {{"generate"}, "DIR is required", 2},
        {{"generate", outDirectory.string(), "extra"}, "unexpected argument 'extra'", 2},
        {{"convert", "--floor", (in / "missing.png").string(), out}, "no such file", 1},
        {{"convert", "--floor", (in / "notes.txt").string(), out}, "not a PNG", 1},
        {{"convert", "--env", (in / "empty.png").string(), out}, "not a PNG", 1},
        {{"convert", "--floor", in.string(), out}, "is a directory", 1},
        {{"convert", "--floor", (in / "huge.bmp").string(), out}, "too large", 1},
        {{"convert", "--floor", (in / "huge.png").string(), out},
         "'" + (in / "huge.png").string() + "': the picture is too large (100000 x 100000), at most 16384 a side and 64 "
         "megapixels", 1},
        {{"convert", "--env", (in / "huge.gif").string(), out}, "the picture is too large (20000 x 20000)", 1},
        {{"convert", "--floor", (in / "grey.pgm").string(), out}, "not a PNG, JPEG, GIF, BMP or TGA picture", 1},
        {{"convert", "--env", (in / "sky.hdr").string(), out}, "not a PNG, JPEG, GIF, BMP or TGA picture", 1},
        {{"convert", "--floor", (in / "limit.jpg").string(), out}, "not a PNG, JPEG, GIF, BMP or TGA picture", 1},
        {{"convert", "--floor", (in / "over.jpg").string(), out}, "the file is too large (50.0 MB), at most 50 MB", 1},
        {{"convert", "--floor", (in / "large.jpg").string(), out}, "the file is too large (1500.0 MB), at most 50 MB", 1},
        {{"convert", "--floor", (in / "pipe.png").string(), out}, "pipe.png': is a named pipe, not a picture", 1},
        {{"convert", "--floor", "/dev/zero", out}, "'/dev/zero': is a character device, not a picture", 1},
        {{"convert", "--floor", (in / "zeros.jpg").string(), out},
         "zeros.jpg': is a link to a character device (/dev/zero), not a picture", 1},
        {{"convert", "--floor", good.string(), good.string()}, "good.png': is the picture itself", 1},
        {{"convert", "--env", good.string(), (in / "link.png").string()}, "link.png': is the picture itself", 1},
        {{"convert", "--floor", good.string(), missingDirectory}, "cannot create a file", 1},
        {{"convert", "--floor", good.string(), outDirectory.string()}, "cannot write", 1},
        {{"convert", good.string(), out}, "--floor or --env", 2},
        {{"convert", "--floor", "--env", good.string(), out}, "once", 2},
        {{"convert", "--floor", "--floor", good.string(), out}, "once", 2},
        {{"convert", "--floor", good.string()}, "OUT is required", 2},
        {{"convert", "--floor", good.string(), out, "--alpha", "0.5"}, "--alpha requires --env", 2},
        {{"convert", "--env", good.string(), out, "--alpha", "1.5"}, "--alpha: expected one number from 0 to 1, got '1.5'", 2},
        {{"convert", "--env", good.string(), out, "--alpha", "half"}, "from 0 to 1", 2},
        {{"convert", "--env", good.string(), out, "--alpha=nan"}, "from 0 to 1", 2},
        {{"convert", "--env", good.string(), out, "--alpha"}, "--alpha: 1 required A missing", 2},
        {{"convert", "--floor=yes", good.string(), out}, "floor was given a disallowed", 2},
        {{"convert", "--env", good.string(), out, "--size", "12"}, "unknown option '--size'", 2},
    };
    // The cases share one set of directories and run in order, so the checks after each also keep
    // one case from upsetting the next.
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        const RunResult run = runTool(c.arguments, directory.path / "errors");
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // A wrong command line points to the help of the command it was for.
        if (c.status == 2 && !c.arguments.empty() && c.arguments.front() == "convert") {
            EXPECT_NE(run.errors.find("(see vellmar-maps convert --help)"), std::string::npos) << run.errors;
        }
        EXPECT_TRUE(directoryEntries(outDirectory).empty());
        EXPECT_EQ(directoryEntries(directory.path).size(), 2u) << "only in/ and out/";
        EXPECT_EQ(fileBytes(good), goodBytes);
        // A file too large is refused before it is read.
        EXPECT_LT(run.peakMemoryKiB, 256 << 10);
    }
}

// --help and -h print the usage on standard output and succeed, for the tool and for each command,
// each naming what it takes; --help-all names every command's arguments and options at once.
TEST(MapsHelp, NamesEveryCommandAndOptionAndSucceeds)
{
    ScratchDirectory directory;
    struct Case {
        std::vector<std::string> arguments;
        std::vector<const char*> named;
    };
    // A leading line break and two blanks tie a name to the start of its own line in the list; the
    // bare word would also be found in a description.
    const Case cases[] = {
        {{"--help"}, {"Usage: vellmar-maps", "\n  generate ", "\n  convert ", "-h,--help"}},
        {{"-h"}, {"Usage: vellmar-maps", "\n  generate ", "\n  convert "}},
        {{"generate", "--help"}, {"Usage: vellmar-maps generate", "\n  DIR "}},
        {{"convert", "-h"},
         {"Usage: vellmar-maps convert", "\n  IN ", "\n  OUT ", "\n  --floor ", "\n  --env ", "\n  --alpha A"}},
        {{"--help-all"},
         {"Usage: vellmar-maps", "\n  generate ", "\n  convert ", "\nArguments of generate:\n  DIR ",
          "\nArguments of convert:\n  IN ", "\n  OUT ", "\nOptions of convert:\n  --floor ", "\n  --env ",
          "\n  --alpha A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        const RunResult run = runTool(c.arguments, directory.path / "errors");
        EXPECT_EQ(run.status, 0);
        // Help that was asked for is not an error, so standard error must stay empty.
        EXPECT_EQ(run.errors, "");
        for (const char* text : c.named)
            EXPECT_NE(run.output.find(text), std::string::npos) << text << " in\n" << run.output;
        // Each option's line is its name and value, then the description in a column of its own.
        EXPECT_EQ(run.output.find("Needs:"), std::string::npos) << run.output;
    }
    const std::string convertHelp = runTool({"convert", "--help"}, directory.path / "errors").output;
    EXPECT_NE(convertHelp.find("GIF"), std::string::npos) << convertHelp;
    EXPECT_NE(convertHelp.find("weakly where it lies flat and strongly on steep slopes"), std::string::npos)
        << convertHelp;
    EXPECT_EQ(directoryEntries(directory.path).size(), 0u) << "help writes no file";
}

// stb reads GIF too: the first frame of this 1 x 1 picture, pure red in the palette's first entry.
TEST(MapsConvert, ReadsGif)
{
    ScratchDirectory directory;
    const std::uint8_t redPixel[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0,
                                     0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};
    const fs::path picture = directory.path / "red.gif";
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(redPixel), sizeof redPixel);
    const fs::path map = directory.path / "floor.dat";
    const RunResult run = runTool({"convert", "--floor", picture.string(), map.string()}, directory.path / "errors");
    ASSERT_EQ(run.status, 0) << run.errors;
    WaterSurface surface(2, WithoutGraphics{});
    surface.loadImage(refractionSlot, directory.path.c_str(), map.filename().c_str());
    // Column 700 of row 500, an arbitrary place: one source pixel has to fill the whole floor.
    const std::uint8_t* pixel = surface.imagePixels[refractionSlot] + (std::size_t(500) * 1024 + 700) * 3;
    // Exact, as scaling a single colour must not shift it. The second vector is in parentheses
    // because the macro would otherwise split it at the commas within the braces.
    EXPECT_EQ(std::vector<int>(pixel, pixel + 3), (std::vector<int>{255, 0, 0}));
}

TEST(MapsConvert, FailureKeepsAnExistingOutput)
{
    ScratchDirectory directory;
    const fs::path out = directory.path / "map1.dat";
    const std::string previous = "the previous floor";
    std::ofstream(out) << previous;
    // The signature is right, so the file passes for a PNG at first sight and fails later, in
    // decoding.
    std::ofstream(directory.path / "broken.png") << "\x89PNG\r\n\x1a\n truncated";

    // Called directly, without the tool, so the exception itself can be checked. The output exists
    // beforehand: opening it for writing before the picture is decoded would already have emptied
    // it.
    EXPECT_THROW(convertFile(directory.path / "broken.png", out, MapKind::floor, std::nullopt), MapError);
    EXPECT_EQ(fileBytes(out), previous);
    // The picture and the old map: no half-written file remains beside them.
    EXPECT_EQ(directoryEntries(directory.path).size(), 2u);
}
