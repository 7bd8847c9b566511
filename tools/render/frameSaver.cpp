// PNG output of the rendered frames through stb_image_write.
#include "tools/render/frameSaver.h"

#include <stb_image_write.h>

#include <cstdio>

namespace vellmar {

namespace {

constexpr int rgbaBytes = 4;
constexpr int rgbBytes = 3; // the alpha left by blending means nothing on screen: PNGs are opaque
constexpr std::size_t fileNameCapacity = 32; // "/frame-NNNNN.png" and its terminator, with room

} // namespace

FrameSaver::FrameSaver(int width, int height, const std::string& directory)
    : width(width)
    , height(height)
    , directory(directory)
    , rgb(new std::uint8_t[std::size_t(width) * height * rgbBytes])
    , path(new char[directory.size() + fileNameCapacity])
    , pathCapacity(directory.size() + fileNameCapacity)
{
}

bool FrameSaver::save(int frame, const std::uint8_t* rgba)
{
    // The GL's first row is the bottom one; the PNG's is the top one.
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = rgba + std::size_t(height - 1 - row) * width * rgbaBytes;
        std::uint8_t* out = rgb.get() + std::size_t(row) * width * rgbBytes;
        for (int x = 0; x < width; ++x, in += rgbaBytes, out += rgbBytes) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    std::snprintf(path.get(), pathCapacity, "%s/frame-%05d.png", directory.c_str(), frame);
    return stbi_write_png(path.get(), width, height, rgbBytes, rgb.get(), width * rgbBytes) != 0;
}

} // namespace vellmar
