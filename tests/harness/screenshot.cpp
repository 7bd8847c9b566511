// XGetImage in ZPixmap format; colours are taken apart with the masks of the image, so any
// true-colour visual works.
#include "harness/screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb_image.h>

#include <bit>
#include <cstdio>
#include <memory>

namespace vellmar::x11 {

namespace {

// An X error (a window that vanished under the request) must not end the test program.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    // Must come before the shift: countr_zero of 0 is the full width of the type, and shifting by
    // that is undefined.
    if (mask == 0)
        return 0;
    const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Scales to eight bits by shifting alone: a full 10-bit channel, 1023, becomes 255, while a
    // full 5-bit one, 31, becomes 248.
    return std::uint8_t(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

} // namespace

std::optional<WindowBox> windowBox(const XServer& server, WindowId window)
{
    Display* display = server.connection();
    // Errors of earlier requests arrive here, before the handler is swapped, and so are not
    // swallowed. The handler applies to the whole process, not just to this display.
    XSync(display, False);
    const auto previous = XSetErrorHandler(ignoreError);
    XWindowAttributes attributes{};
    Window child = 0;
    WindowBox box;
    // The order matters: the second call needs the root that the first one fills in. It maps the
    // window's corner (0, 0) to root coordinates.
    const bool found = XGetWindowAttributes(display, window, &attributes) != 0 &&
                       XTranslateCoordinates(display, window, attributes.root, 0, 0, &box.x, &box.y, &child) != 0;
    // Lets outstanding errors arrive while they are still ignored, before the previous handler
    // returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!found)
        return std::nullopt;
    box.width = attributes.width;
    box.height = attributes.height;
    return box;
}

Picture grabWindow(const XServer& server, WindowId window)
{
    Display* display = server.connection();
    Picture picture;
    const auto box = windowBox(server, window);
    if (!box)
        return picture;
    const auto previous = XSetErrorHandler(ignoreError);
    XImage* image = XGetImage(display, window, 0, 0, unsigned(box->width), unsigned(box->height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    // The window can vanish after windowBox has succeeded, and XGetImage also fails for a window
    // that is unmapped or partly off the screen. Either way the caller gets an empty picture.
    if (image == nullptr)
        return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Pixels lie row after row: in a picture 4 wide, (1, 2) is at index 2 * 4 + 1 = 9.
            picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] = {
                channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask)};
        }
    }
    XDestroyImage(image);
    return picture;
}

Picture grabRoot(const XServer& server)
{
    return grabWindow(server, DefaultRootWindow(server.connection()));
}

bool savePicture(const Picture& picture, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The header of a binary PPM, which is followed by three bytes per pixel without padding.
    std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (const Colour& colour : picture.pixels) {
        const std::uint8_t bytes[3] = {colour.red, colour.green, colour.blue};
        std::fwrite(bytes, 1, 3, file);
    }
    // Buffered bytes may reach the disk only now, so a full disk can show up here.
    return std::fclose(file) == 0;
}

Picture readPng(const std::string& path)
{
    Picture picture;
    int channels = 0;
    // The last argument asks for three channels whatever the file holds, while channels receives
    // the file's own number. The unique_ptr frees the buffer on every way out.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3), stbi_image_free);
    if (!pixels)
        return {};
    // Pixel i starts at byte 3 * i, so pixel 2 takes bytes 6, 7 and 8.
    for (std::size_t i = 0; i < std::size_t(picture.width) * std::size_t(picture.height); ++i)
        picture.pixels.push_back({pixels.get()[3 * i], pixels.get()[3 * i + 1], pixels.get()[3 * i + 2]});
    return picture;
}

} // namespace vellmar::x11
