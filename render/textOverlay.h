// One line of bitmap text over the finished picture, in window pixels: flat colour, no texture,
// no depth test, every GL state it touches given back. The glyphs come from the front end's
// own font (GLUT's in the demo, the X server's in the screensaver).
#pragma once

namespace vellmar {

// Drawn twice: a dark shadow one pixel down and right, for light water, then the text.
enum class TextLayer { shadow, text };
inline constexpr TextLayer textLayers[] = {TextLayer::shadow, TextLayer::text};

// Saves the state and sets up a pixel projection over the drawable (width x height).
void beginTextOverlay(int width, int height);
// Colour and raster position of one layer of the line in the top-left corner, for glyphs
// fontHeight pixels high; the glyphs drawn next start there.
void placeTextLayer(TextLayer layer, int height, int fontHeight);
// Gives back everything beginTextOverlay changed.
void endTextOverlay();

} // namespace vellmar
