// The frame-rate readout of the screensaver: the demo's line and place, its glyphs from a
// Windows font turned into GL display lists, since the screensaver has no GLUT.
#pragma once

#include <windows.h>

#include <GL/gl.h>

namespace vellmar {

struct WglReadout {
    GLuint listBase = 0; // one display list per character, first at listBase + firstCharacter
    int fontHeight = 0;  // pixels
};

// Needs the window's GL context current on deviceContext. False when the font gave no glyphs.
bool loadWglReadout(HDC deviceContext, WglReadout& readout);
void drawWglReadout(const WglReadout& readout, const char* text, int width, int height);
void freeWglReadout(WglReadout& readout);

} // namespace vellmar
