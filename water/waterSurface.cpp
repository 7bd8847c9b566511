// Construction and release of the water surface.
#include "water/waterSurface.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace vellmar {

namespace {

// Builds the water in stages and releases it: image buffers, still height fields and mesh first,
// then, for a surface that draws, the image files and the GL state. Each stage relies on the one
// before. A failed allocation of the record or an image buffer ends the process here, so callers
// get no null pointer.
[[noreturn]] void exitOutOfMemory()
{
    std::fputs("Error, not enough memory for the water surface\n", stderr);
    std::exit(EXIT_FAILURE);
}

// Zero-filled, so a missing or short image file gives black rather than leftover memory.
std::uint8_t* allocatePixels(int width, int height, int bytesPerPixel)
{
    // The cast comes first so that the product is computed in size_t; the floor image takes 1024 *
    // 1024 * 3 = 3145728 bytes.
    auto* pixels = new (std::nothrow) std::uint8_t[std::size_t(width) * height * bytesPerPixel]();
    if (pixels == nullptr)
        exitOutOfMemory();
    return pixels;
}

} // namespace

WaterSurface::WaterSurface(std::int32_t meshLevel, const char* mapsFolder, PassRequest passes)
{
    constructWater(meshLevel);
    loadImages(mapsFolder);
    prepareGraphics(passes);
}

WaterSurface::WaterSurface(std::int32_t meshLevel, WithoutGraphics)
{
    constructWater(meshLevel);
}

void WaterSurface::constructWater(std::int32_t meshLevel)
{
    imagePixels[reflectionSlot] = allocatePixels(reflectionSide, reflectionSide, reflectionBytesPerPixel);
    imagePixels[refractionSlot] = allocatePixels(refractionSide, refractionSide, refractionBytesPerPixel);
    imageWidth[reflectionSlot] = reflectionSide;
    imageHeight[reflectionSlot] = reflectionSide;
    imageWidth[refractionSlot] = refractionSide;
    imageHeight[refractionSlot] = refractionSide;
    olderHeight = &heightA;
    phase = 0;
    newerHeight = &heightB;
    // Writes through olderHeight and newerHeight, so both must already point at their fields.
    clearHeights();
    // Level 2 (and anything unknown) is the dense mesh, 1 the coarse one, 0 the dense mesh drawn sparsely.
    sparseDraw = 0;
    denseMesh = 1;
    if (meshLevel == 1)
        denseMesh = 0;
    else if (meshLevel == 0)
        sparseDraw = 1;
    initMesh();
}

WaterSurface::~WaterSurface()
{
    // A surface built WithoutGraphics and never prepared skips this and needs no GL context to be
    // destroyed; a prepared one needs its context current.
    if (texturesReady != 0)
        deleteTextures();
    delete[] imagePixels[reflectionSlot];
    delete[] imagePixels[refractionSlot];
}

void WaterSurface::prepareGraphics(PassRequest passes)
{
    multitextureBlocked = 0;
    multitexture = 1;
    texturesReady = 1;
    setupGraphics(passes);
}

void WaterSurface::clearHeights()
{
    for (int r = 0; r < fieldSize; ++r) {
        for (int c = 0; c < fieldSize; ++c) {
            (*olderHeight)[r][c] = 0;
            (*newerHeight)[r][c] = 0;
        }
    }
}

WaterSurface* createSurface(std::int32_t meshLevel, const char* mapsFolder, PassRequest passes)
{
    // The null test covers only the record itself, whose mesh arrays alone take 720000 bytes; the
    // image buffers are checked in allocatePixels. The caller owns the result and must delete it.
    auto* surface = new (std::nothrow) WaterSurface(meshLevel, mapsFolder, passes);
    if (surface == nullptr)
        exitOutOfMemory();
    return surface;
}

WaterSurface* createSurface(std::int32_t meshLevel, WithoutGraphics)
{
    auto* surface = new (std::nothrow) WaterSurface(meshLevel, WithoutGraphics{});
    if (surface == nullptr)
        exitOutOfMemory();
    return surface;
}

} // namespace vellmar
