// The frame-rate readout of the saver (-fps): the demo's line and place, its glyphs from an X
// server font turned into GL display lists, since the saver has no GLUT.
#pragma once

#include "render/textOverlay.h"

#include <X11/Xlib.h>

namespace vellmar {

// Needs the current GL context on display. False when no font could be loaded. Drawn and freed
// with drawGlyphLists and freeGlyphLists.
bool loadSaverReadout(Display* display, GlyphLists& readout);

} // namespace vellmar
