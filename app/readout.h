// The frame-rate readout of the demo window: one line of GLUT text in the top-left corner, drawn
// over the finished picture with every GL state it touches given back.
#pragma once

namespace vellmar {

// The glyphs' height at the reference density, GLUT's 9 x 15 font.
inline constexpr int readoutFontHeight = 15;

// The glyphs' height in pixels for this screen (platform/screenDensity.h); readoutFontHeight until set.
void setReadoutHeight(int pixels);

// width and height: the drawable, which the viewport covers.
void drawReadout(const char* text, int width, int height);

} // namespace vellmar
