// The screen's density, for text that keeps its size on a dense screen: the dots per inch the
// desktop sets for its fonts (Xft.dpi among the X resources), else the screen's own from its
// size. No X here: each front end passes what its display says.
#pragma once

#include <string_view>

namespace vellmar {

inline constexpr double referenceDotsPerInch = 96.0; // what desktops take for a scale of 1

// resources: the X resource string of the display (its RESOURCE_MANAGER), empty when it has none;
// widthPixels and widthMillimetres: the screen's size. referenceDotsPerInch when neither says.
double dotsPerInch(std::string_view resources, int widthPixels, int widthMillimetres);

// Glyphs baseHeight pixels high at the reference density, grown with a denser screen and never
// shrunk; kept as they are up to a fifth denser, so that a screen of 100 dpi keeps its font.
int scaledTextHeight(int baseHeight, double dotsPerInch);

} // namespace vellmar
