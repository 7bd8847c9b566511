// One line of bitmap text over the finished picture, in window pixels: flat colour, no texture,
// no depth test, every GL state it touches given back. The glyphs come from the front end's
// own font: GLUT's in the demo, a font of the window system turned into display lists in the
// screensavers (glXUseXFont, wglUseFontBitmaps).
#pragma once

#include <GL/gl.h>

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

// A font as one display list a printable ASCII character, all the readout writes.
inline constexpr int firstGlyph = ' ';
inline constexpr int glyphCount = '~' - ' ' + 1;

struct GlyphLists {
    GLuint listBase = 0;  // the list of firstGlyph, the others after it; 0: none made
    int fontHeight = 0;   // pixels
    int blankAdvance = 0; // pixels a blank moves the line on
};

// The line in both layers, from the lists, each blank as a move of blankAdvance rather than its
// list; width and height: the drawable.
void drawGlyphLists(const GlyphLists& glyphs, const char* text, int width, int height);
void freeGlyphLists(GlyphLists& glyphs);

} // namespace vellmar
