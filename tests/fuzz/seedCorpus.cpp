// Writes the fuzzers' seed corpus: demo image files made with our own map encoder, whole, short,
// broken and plain, and tiny pictures in each format the converter reads, made with stb's writer.
//   vellmar-fuzz-seeds DIR    writes DIR/image_loader/ and DIR/map_converter/
#include "maps/mapFile.h"

#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace vellmar::maps;
using Bytes = std::vector<std::uint8_t>;

constexpr int jpegQuality = 90;
// Mode bytes of the converter fuzzer: bit 0 a sky, bit 1 a constant alpha, bit 2 also write.
constexpr std::uint8_t floorMode = 0;
constexpr std::uint8_t floorWritten = 4;
constexpr std::uint8_t skyMode = 1;
// 3 is the sky bit 1 plus the alpha bit 2. The converter fuzzer heeds the alpha bit only when the
// sky bit is set, so 2 alone would convert as an ordinary floor.
constexpr std::uint8_t skyConstantAlpha = 3;
constexpr std::uint8_t skyWritten = 5;

void save(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open is caught here too: the stream stays in its failed state through the write.
    if (!out)
        throw MapError("cannot write " + path.string());
}

// Pixels whose bytes tell the row, the column and the channel apart.
Image pattern(int width, int height, int bytesPerPixel)
{
    // The largest byte any call here produces is 173, from the 4 by 3 picture of four channels (2
    // * 7 + 3 * 3 + 3 * 50), so no value wraps at 256.
    Image image(width, height, bytesPerPixel);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < bytesPerPixel; ++k)
                image.pixel(x, row)[k] = std::uint8_t(row * 7 + x * 3 + k * 50);
    return image;
}

// Whole files compress well only when most pixels repeat: stripes on one colour.
Image stripes(int side, int bytesPerPixel)
{
    Image image(side, side, bytesPerPixel);
    // Rows 0, 64, 128 and so on hold 200 in every channel; all others repeat 40, 70, 100 and, with
    // four channels, 130.
    for (int row = 0; row < side; ++row)
        for (int x = 0; x < side; ++x)
            for (int k = 0; k < bytesPerPixel; ++k)
                image.pixel(x, row)[k] = std::uint8_t(row % 64 == 0 ? 200 : 40 + 30 * k);
    return image;
}

// Takes the first part by value, so the caller's bytes stay intact and can be reused for the next
// seed.
Bytes concatenated(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void writeLoaderSeeds(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    // The loader fuzzer reads each input into both slots, so a sky file is also tried as a floor
    // and the other way round.
    save(directory / "sky-whole.gz", encodeMap(stripes(skySide, skyBytesPerPixel)));
    save(directory / "floor-whole.gz", encodeMap(stripes(floorSide, floorBytesPerPixel)));
    const Bytes small = encodeMap(pattern(4, 4, floorBytesPerPixel));
    save(directory / "floor-short.gz", small);
    save(directory / "two-streams.gz", concatenated(small, encodeMap(pattern(2, 3, skyBytesPerPixel))));
    save(directory / "trailing-garbage.gz", concatenated(small, Bytes{'n', 'o', 't', ' ', 'g', 'z'}));
    // Half the file still begins with the gzip magic, so it counts as gzip, but its stream breaks
    // off before the end.
    save(directory / "cut.gz", Bytes(small.begin(), small.begin() + std::ptrdiff_t(small.size() / 2)));
    // 46 bytes are the header of a four-byte slot, which leaves the 32 counting bytes as 8 whole
    // pixels. A three-byte slot has a header of 45, so the last 0xA5 becomes pixel data: 33 bytes,
    // 11 pixels.
    Bytes plain(46, 0xA5);
    for (int i = 0; i < 32; ++i)
        plain.push_back(std::uint8_t(i * 8));
    save(directory / "plain-short.dat", plain);
    // Exactly the header of a three-byte slot and one byte short of a four-byte one, so neither
    // slot gets any pixel bytes.
    save(directory / "plain-header-only.dat", Bytes(45, 0x5A));
    save(directory / "empty.dat", Bytes{});
}

// stb's writers may hand over one picture in many pieces, so each call appends after what is
// already there, the leading mode byte included.
void appendBytes(void* context, void* data, int size)
{
    auto* bytes = static_cast<Bytes*>(context);
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), from, from + size);
}

using Writer = int (*)(Bytes& out, const Image& image);

int writePng(Bytes& out, const Image& image)
{
    // PNG alone takes a row stride in bytes; the rows are packed, so it is width times bytes per
    // pixel.
    return stbi_write_png_to_func(appendBytes, &out, image.width, image.height, image.bytesPerPixel,
                                  image.pixels.data(), image.width * image.bytesPerPixel);
}

int writeBmp(Bytes& out, const Image& image)
{
    return stbi_write_bmp_to_func(appendBytes, &out, image.width, image.height, image.bytesPerPixel,
                                  image.pixels.data());
}

int writeTga(Bytes& out, const Image& image)
{
    return stbi_write_tga_to_func(appendBytes, &out, image.width, image.height, image.bytesPerPixel,
                                  image.pixels.data());
}

int writeJpeg(Bytes& out, const Image& image)
{
    return stbi_write_jpg_to_func(appendBytes, &out, image.width, image.height, image.bytesPerPixel,
                                  image.pixels.data(), jpegQuality);
}

void savePicture(const std::filesystem::path& path, std::uint8_t mode, Writer writer, const Image& image)
{
    // Braces make a vector of one byte, the mode; parentheses would make that many zeros. The
    // picture must follow it directly, as the fuzzer strips just the first byte.
    Bytes bytes{mode};
    // The stb writers return 0 on failure.
    if (!writer(bytes, image))
        throw MapError("cannot encode " + path.string());
    save(path, bytes);
}

void writeConverterSeeds(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    savePicture(directory / "rgb.png", floorWritten, writePng, pattern(3, 2, 3));
    savePicture(directory / "rgba.png", skyMode, writePng, pattern(2, 2, 4));
    savePicture(directory / "grey.png", skyConstantAlpha, writePng, pattern(1, 1, 1));
    savePicture(directory / "grey-alpha.png", skyWritten, writePng, pattern(2, 1, 2));
    savePicture(directory / "rgb.bmp", floorMode, writeBmp, pattern(3, 3, 3));
    savePicture(directory / "rgba.bmp", skyMode, writeBmp, pattern(2, 2, 4));
    // A global switch of stb's TGA writer, so it must be set before each TGA seed that depends on
    // it.
    stbi_write_tga_with_rle = 1;
    savePicture(directory / "rle.tga", skyWritten, writeTga, pattern(4, 3, 4));
    stbi_write_tga_with_rle = 0;
    savePicture(directory / "plain.tga", floorMode, writeTga, pattern(3, 2, 3));
    savePicture(directory / "rgb.jpg", floorMode, writeJpeg, pattern(8, 8, 3));
    savePicture(directory / "grey.jpg", skyMode, writeJpeg, pattern(9, 7, 1));
    // After the mode byte the converter is left with five bytes of text, which leads to the
    // refusal path.
    save(directory / "not-a-picture", Bytes{floorMode, 'h', 'e', 'l', 'l', 'o'});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: vellmar-fuzz-seeds DIR\n", stderr);
        return 2;
    }
    // Errors from creating the directories land here as well; seeds saved before the failure stay
    // on disk.
    try {
        writeLoaderSeeds(std::filesystem::path(argv[1]) / "image_loader");
        writeConverterSeeds(std::filesystem::path(argv[1]) / "map_converter");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vellmar-fuzz-seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
