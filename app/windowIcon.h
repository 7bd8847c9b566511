// The demo window's icon as _NET_WM_ICON holds it: for each size its width, its height and its
// pixels (0xAARRGGBB, rows top to bottom), one value to a long as Xlib takes 32-bit data. Drawn
// during the build by vellmar-icon with the sizes the menu entry's icon has from the same drawing.
#pragma once

#include <cstddef>

namespace vellmar {

extern const unsigned long windowIconData[];
extern const std::size_t windowIconLength;

} // namespace vellmar
