// The frame-rate readout of the saver (-fps): the demo's line and place, its glyphs from an X
// server font turned into GL display lists, since the saver has no GLUT.
#pragma once

#include <GL/gl.h>
#include <X11/Xlib.h>

namespace vellmar {

struct SaverReadout {
    GLuint listBase = 0; // one display list per character, first at listBase + firstCharacter
    int fontHeight = 0;  // pixels
};

// Needs the current GL context on display. False when no font could be loaded.
bool loadSaverReadout(Display* display, SaverReadout& readout);
void drawSaverReadout(const SaverReadout& readout, const char* text, int width, int height);
void freeSaverReadout(SaverReadout& readout);

} // namespace vellmar
