// The demo's display mode, for the piece of the page's start that makes the window's WebGL
// context ahead of main (startPieces.js): main's own glutCreateWindow then finds it made.
#include "app/displayMode.h"

#include <emscripten/emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE unsigned vellmarDisplayMode()
{
    return vellmar::displayMode;
}
