// An 8-bit red, green, blue colour, as the tests write images and read pictures.
#pragma once

#include <cstdint>

namespace vellmar::x11 {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

} // namespace vellmar::x11
