// Fuzzes the demo's image loader: any bytes as map2.dat and as map1.dat. No file may make it
// touch memory outside the slot's buffer. A file that is not a gzip stream passes through zlib
// unchanged, so for those the loaded bytes are also checked against the format's rules. The
// quiet read the tools judge a map by must agree with its own words, and take no file that is
// not a gzip stream.
#include "scratchFile.h"
#include "water/waterSurface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vellmar;

constexpr std::size_t headerBase = 42; // the header is 42 + bytes-per-pixel long
constexpr std::uint8_t gzipMagic[] = {0x1f, 0x8b};

std::size_t bytesPerPixel(int slot)
{
    return slot == reflectionSlot ? 4 : 3;
}

std::size_t slotBytes(const WaterSurface& surface, int slot)
{
    return std::size_t(surface.imageWidth[slot]) * std::size_t(surface.imageHeight[slot]) * bytesPerPixel(slot);
}

bool isGzip(const std::uint8_t* data, std::size_t size)
{
    return size >= sizeof gzipMagic && std::equal(std::begin(gzipMagic), std::end(gzipMagic), data);
}

// What byte `index` of a slot must hold after loading a plain file over a buffer of zeros: the
// header read lands at the start, the pixel read overwrites it from the start, bytes neither
// read delivers stay 0, and then blue and red change places in every pixel.
std::uint8_t expectedByte(const std::uint8_t* file, std::size_t fileSize, std::size_t bufferSize,
                          std::size_t bytes, std::size_t index)
{
    const std::size_t header = headerBase + bytes;
    const std::size_t channel = index % bytes;
    const std::size_t swapped = channel == 0 ? 2 : channel == 2 ? 0 : channel;
    const std::size_t source = index - channel + swapped;
    const std::size_t pixelBytesRead = fileSize > header ? std::min(fileSize - header, bufferSize) : 0;
    if (source < pixelBytesRead)
        return file[header + source];
    if (source < std::min(fileSize, header))
        return file[source];
    return 0;
}

// Byte by byte as far as the file can reach, then the zeros past it, most of the buffer, in one
// comparison: the fuzzer keeps its pace.
void checkPlainLoad(const WaterSurface& surface, int slot, const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint8_t> zeros(slotBytes(surface, refractionSlot));
    const std::size_t bytes = bytesPerPixel(slot);
    const std::size_t bufferSize = slotBytes(surface, slot);
    const std::size_t reach = std::min(bufferSize, (std::max(size, headerBase + bytes) / bytes + 1) * bytes);
    const std::uint8_t* pixels = surface.imagePixels[slot];
    for (std::size_t i = 0; i < reach; ++i) {
        const std::uint8_t expected = expectedByte(data, size, bufferSize, bytes, i);
        if (pixels[i] != expected) {
            std::fprintf(stderr, "slot %d byte %zu is %d, not %d, from a plain file of %zu bytes\n", slot, i,
                         pixels[i], expected, size);
            std::abort();
        }
    }
    if (std::memcmp(pixels + reach, zeros.data(), bufferSize - reach) != 0) {
        std::fprintf(stderr, "slot %d holds bytes past the %zu that a plain file of %zu bytes reaches\n", slot,
                     reach, size);
        std::abort();
    }
}

// whole() and the words for the trouble say the same, and plain bytes are never whole.
void checkVerdict(const ImageRead& read, const std::uint8_t* data, std::size_t size)
{
    if (read.whole() != imageProblem(read).empty()) {
        std::fprintf(stderr, "whole() is %d, and the problem '%s'\n", read.whole(), imageProblem(read).c_str());
        std::abort();
    }
    if (read.whole() && !isGzip(data, size)) {
        std::fprintf(stderr, "a file of %zu bytes without the gzip magic was read whole\n", size);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One surface and one file for the whole run: building the surface zero-fills 3 MiB of images.
    static WaterSurface surface(2, WithoutGraphics{});
    static const fuzzing::ScratchFile file("map.dat");

    static const std::string folder = file.directory().string();
    static const std::string name = file.path().filename().string();

    file.write(data, size);
    for (const int slot : {reflectionSlot, refractionSlot}) {
        std::memset(surface.imagePixels[slot], 0, slotBytes(surface, slot));
        // The sky through the demo's loader, the floor through the quiet read: one reading each.
        if (slot == reflectionSlot)
            surface.loadImage(slot, folder.c_str(), name.c_str());
        else
            checkVerdict(surface.readImage(slot, folder.c_str(), name.c_str()), data, size);
        if (!isGzip(data, size))
            checkPlainLoad(surface, slot, data, size);
    }
    return 0;
}
