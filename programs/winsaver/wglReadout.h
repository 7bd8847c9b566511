// The frame-rate readout of the screensaver: the demo's line and place, its glyphs from a
// Windows font turned into GL display lists, since the screensaver has no GLUT.
#pragma once

#include <windows.h>

#include "render/textOverlay.h"

namespace vellmar {

// Needs the window's GL context current on deviceContext. False when the font gave no glyphs.
// Drawn and freed with drawGlyphLists and freeGlyphLists.
bool loadWglReadout(HDC deviceContext, GlyphLists& readout);

} // namespace vellmar
