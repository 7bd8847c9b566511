// PNG output of the rendered frames through stb_image_write, with every write and the close
// checked: a full disk or a size limit shows as a failed frame, never as a cut file.
#include "tools/render/frameSaver.h"

#include <stb_image_write.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vellmar {

namespace {

constexpr int rgbaBytes = 4;
constexpr int rgbBytes = 3; // the alpha left by blending means nothing on screen: PNGs are opaque
// "/.frame-NNNNN.png.XXXXXX" and its terminator, with room
constexpr std::size_t fileNameCapacity = 40;

// What stb's writer hands over: the whole PNG, in one call or a few.
struct Sink {
    int descriptor;
    int error; // errno of the first failed write; 0 while all went well
};

extern "C" void writeToSink(void* context, void* data, int size)
{
    Sink& sink = *static_cast<Sink*>(context);
    const auto* bytes = static_cast<const char*>(data);
    while (sink.error == 0 && size > 0) {
        const ssize_t written = ::write(sink.descriptor, bytes, std::size_t(size));
        if (written < 0) {
            if (errno != EINTR)
                sink.error = errno;
            continue;
        }
        bytes += written;
        size -= int(written);
    }
}

mode_t usualFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

FrameSaver::FrameSaver(int width, int height, const std::string& directory)
    : width(width)
    , height(height)
    , directory(directory)
    , rgb(new std::uint8_t[std::size_t(width) * height * rgbBytes])
    , path(new char[directory.size() + fileNameCapacity])
    , temporary(new char[directory.size() + fileNameCapacity])
    , pathCapacity(directory.size() + fileNameCapacity)
    , fileMode(usualFileMode())
{
    // The GL's first row is the bottom one; the PNG's is the top one.
    stbi_flip_vertically_on_write(1);
}

bool FrameSaver::fail(const char* file, int reason)
{
    failureText = std::string("cannot write ") + file + ": " + std::strerror(reason);
    return false;
}

bool FrameSaver::save(int frame, const std::uint8_t* rgba)
{
    const std::size_t pixels = std::size_t(width) * height;
    for (std::size_t i = 0; i < pixels; ++i)
        std::memcpy(&rgb[i * rgbBytes], &rgba[i * rgbaBytes], rgbBytes);
    std::snprintf(path.get(), pathCapacity, "%s/frame-%05d.png", directory.c_str(), frame);
    // Hidden, and unique, so that a reader of the directory never takes it for a frame.
    std::snprintf(temporary.get(), pathCapacity, "%s/.frame-%05d.png.XXXXXX", directory.c_str(), frame);
    Sink sink{mkstemp(temporary.get()), 0};
    if (sink.descriptor < 0)
        return fail(path.get(), errno);
    if (fchmod(sink.descriptor, fileMode) != 0)
        sink.error = errno;
    if (sink.error == 0
        && stbi_write_png_to_func(writeToSink, &sink, width, height, rgbBytes, rgb.get(), width * rgbBytes) == 0)
        sink.error = ENOMEM; // stb builds the whole PNG in memory first
    if (::close(sink.descriptor) != 0 && sink.error == 0)
        sink.error = errno;
    if (sink.error == 0 && std::rename(temporary.get(), path.get()) != 0)
        sink.error = errno;
    if (sink.error != 0) {
        ::unlink(temporary.get());
        return fail(path.get(), sink.error);
    }
    return true;
}

} // namespace vellmar
