// The two image files: gzip streams with a header that is skipped and blue-green-red(-alpha)
// pixels, read into the surface's slots in red-green-blue(-alpha) order; and the one 4 x 4
// reduction of the floor image for boards that cannot hold it whole.
#include "water/waterSurface.h"

#include <zlib.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace vellmar {

namespace {

constexpr int headerBase = 42; // the header is 42 + bytes-per-pixel long
constexpr int shrinkFactor = 4;

// A broken file still gives a picture, black where pixels are missing, so the user would see
// black or noise and never learn why: one line names the file and the fault. zlib's own message
// already starts with the file name.
void reportDamage(gzFile file, const char* fileName, int got, unsigned wanted)
{
    int error = Z_OK;
    const char* message = gzerror(file, &error);
    if (got == -1) {
        std::printf("%s\n", message);
    } else if (unsigned(got) < wanted) {
        if (error != Z_OK)
            std::printf("%s after %d of %u pixel bytes\n", message, got, wanted);
        else
            std::printf("%s: only %d of %u pixel bytes\n", fileName, got, wanted);
    }
}

// A missing map looks like a broken program (black water) unless the user learns which file was
// looked for where: a demo started from the wrong folder is the usual cause.
void reportNotOpened(const char* fileName, int reason)
{
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr)
        std::snprintf(folder, sizeof folder, "the working folder (%s)", std::strerror(errno));
    std::printf("%s: cannot open it in %s: %s\n", fileName, folder, std::strerror(reason));
}

// The pixels are the end of a good file's content, and zlib checks the stream's length and CRC
// only once it is asked for more: one byte past the pixels makes it read the trailer, so a
// stream damaged inside (which may still inflate to its full length) is named too. A file that
// goes on past the pixels is left there, as its remainder is never read.
void checkStreamEnd(gzFile file)
{
    std::uint8_t beyond = 0;
    if (gzread(file, &beyond, 1) == -1) {
        int error = Z_OK;
        std::printf("%s\n", gzerror(file, &error));
    }
}

} // namespace

void WaterSurface::loadImages()
{
    loadImage(reflectionSlot, "map2.dat");
    loadImage(refractionSlot, "map1.dat");
}

void WaterSurface::loadImage(int slot, const char* fileName)
{
    const int bytes = imageBytesPerPixel(slot);
    const unsigned pixelCount = unsigned(imageWidth[slot]) * unsigned(imageHeight[slot]);
    std::uint8_t* const pixels = imagePixels[slot];

    errno = 0;
    gzFile file = gzopen(fileName, "rb");
    if (file == nullptr) {
        const int reason = errno != 0 ? errno : ENOMEM; // zlib fails without errno only for memory
        std::printf("error opening tex file\n");
        reportNotOpened(fileName, reason);
        return;
    }
    // The header lands at the start of the buffer and the pixels overwrite it.
    gzread(file, pixels, unsigned(headerBase + bytes));
    const unsigned wanted = pixelCount * unsigned(bytes);
    const int got = gzread(file, pixels, wanted);
    if (got == -1)
        std::printf("read error\n");
    reportDamage(file, fileName, got, wanted);
    if (got >= 0 && unsigned(got) == wanted)
        checkStreamEnd(file);
    for (unsigned p = 0; p < pixelCount; ++p) {
        std::uint8_t* const pixel = pixels + std::size_t(p) * unsigned(bytes);
        const std::uint8_t blue = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = blue;
    }
    gzclose(file);
}

void WaterSurface::shrinkImage(int slot)
{
    std::uint8_t* const pixels = imagePixels[slot];
    if (pixels == nullptr)
        return;
    constexpr int bytes = refractionBytesPerPixel; // only the floor is ever reduced
    const int side = imageWidth[slot];
    const int reducedSide = side / shrinkFactor;
    const std::size_t reducedSize = std::size_t(reducedSide) * std::size_t(reducedSide) * bytes;
    // Needed once, at start-up; without it the full image is kept and the GL refuses the upload.
    const std::unique_ptr<std::uint8_t[]> reduced(new (std::nothrow) std::uint8_t[reducedSize]);
    if (!reduced)
        return;

    std::uint8_t* out = reduced.get();
    for (int a = 0; a < reducedSide; ++a) {
        for (int b = 0; b < reducedSide; ++b) {
            std::uint32_t sum[bytes] = {};
            for (int row = a * shrinkFactor; row < (a + 1) * shrinkFactor; ++row) {
                const std::uint8_t* in = pixels + (std::size_t(row) * side + std::size_t(b) * shrinkFactor) * bytes;
                for (int i = 0; i < shrinkFactor * bytes; ++i)
                    sum[i % bytes] += in[i];
            }
            for (int k = 0; k < bytes; ++k)
                *out++ = std::uint8_t(sum[k] >> 4); // truncating mean of 16 samples
        }
    }
    std::memcpy(pixels, reduced.get(), reducedSize);
}

} // namespace vellmar
