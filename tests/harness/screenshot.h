// Pictures of the screen through Xlib: a window's content as it is on the screen, and the
// window's place on the root; and pictures from PNG files.
#pragma once

#include "harness/colour.h"
#include "harness/xServer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellmar::x11 {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels; // rows top to bottom

    const Colour& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool empty() const { return pixels.empty(); }
};

struct WindowBox {
    int x = 0; // top-left corner on the root window
    int y = 0;
    int width = 0;
    int height = 0;
};

std::optional<WindowBox> windowBox(const XServer& server, WindowId window);

// The window's content; empty when the window is gone or not viewable.
Picture grabWindow(const XServer& server, WindowId window);
// The whole screen.
Picture grabRoot(const XServer& server);

// A PNG, such as a frame saved by vellmar-render; empty when it cannot be read.
Picture readPng(const std::string& path);

// A binary PPM, for looking at a picture when a test fails.
bool savePicture(const Picture& picture, const std::string& path);

} // namespace vellmar::x11
