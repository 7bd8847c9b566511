// PNG output of the rendered frames through stb_image_write, into a whole-file writer: a full
// disk or a size limit shows as a failed frame, never as a cut file.
#include "programs/render/frameSaver.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vellmar {

namespace {

constexpr int rgbaBytes = 4;
constexpr int rgbBytes = 3; // the alpha left by blending means nothing on screen: PNGs are opaque
constexpr std::size_t fileNameCapacity = 1 + frameNameCapacity; // the slash before the name

// What stb's writer hands over: the whole PNG, in one call or a few.
extern "C" void writeToFile(void* context, void* data, int size)
{
    static_cast<WholeFile*>(context)->write(data, std::size_t(size));
}

} // namespace

void nameFrameFile(int frame, char (&name)[frameNameCapacity])
{
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
}

FrameSaver::FrameSaver(int width, int height, const std::string& directory)
    : width(width)
    , height(height)
    , directory(directory)
    , rgb(new std::uint8_t[std::size_t(width) * height * rgbBytes])
    , path(new char[directory.size() + fileNameCapacity])
    , pathCapacity(directory.size() + fileNameCapacity)
{
    // The GL's first row is the bottom one; the PNG's is the top one.
    stbi_flip_vertically_on_write(1);
}

bool FrameSaver::fail(const char* file, const std::string& reason)
{
    failureText = std::string("cannot write ") + file + ": " + reason;
    return false;
}

bool FrameSaver::save(int frame, const std::uint8_t* rgba)
{
    const std::size_t pixels = std::size_t(width) * height;
    for (std::size_t i = 0; i < pixels; ++i)
        std::memcpy(&rgb[i * rgbBytes], &rgba[i * rgbaBytes], rgbBytes);
    char name[frameNameCapacity];
    nameFrameFile(frame, name);
    std::snprintf(path.get(), pathCapacity, "%s/%s", directory.c_str(), name);
    if (!file.create(path.get()))
        return fail(path.get(), file.reason());
    if (stbi_write_png_to_func(writeToFile, &file, width, height, rgbBytes, rgb.get(), width * rgbBytes) == 0) {
        file.discard();
        return fail(path.get(), std::strerror(ENOMEM)); // stb builds the whole PNG in memory first
    }
    if (!file.commit())
        return fail(path.get(), file.reason());
    return true;
}

} // namespace vellmar
