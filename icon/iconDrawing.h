// The icon's own drawing, for the sizes where a picture of the water is a plain blue square
// and for the scalable icon: the water with the rings of a ripple round its middle. One list of
// shapes is both painted into pixels and written as SVG, so that every size shows the same icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellmar {

struct IconPicture {
    int size = 0;                     // pixels a side
    std::vector<std::uint32_t> argb;  // rows top to bottom, 0xAARRGGBB, not premultiplied
};

// The icon painted at size x size pixels, each pixel the mean of samples over its square.
IconPicture paintIcon(int size);

// The same shapes as an SVG document, in a square of 128 units.
std::string iconSvg();

} // namespace vellmar
