// The frame-rate readout of the page: Emscripten's GLUT has no bitmap fonts, and the page has a
// panel for text, so the line goes there (frameLoop.js hands it to page.js) and the picture is
// left alone. The panel hides it after a frame that gives none, as the demo's corner line is
// gone once it is not drawn. page.test.mjs shows F and the panel's button showing and hiding it.
#include "app/readout.h"

extern "C" void vellmarShowReadout(const char* text); // frameLoop.js

namespace vellmar {

void drawReadout(const char* text, int, int)
{
    vellmarShowReadout(text);
}

} // namespace vellmar
