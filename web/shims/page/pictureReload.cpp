// The visitor's own pictures (pictures.js) replace map1.dat or map2.dat in the program's file
// system; the water then reads and uploads both as it did at start-up, so a new picture gets the
// same loader, texture set-up and reduction for small boards as the first ones.
#include "app/appState.h"
#include "water/waterSurface.h"

#include <emscripten/emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE void vellmarReloadImages()
{
    if (vellmar::appState.surface != nullptr)
        vellmar::appState.surface->reloadImages(vellmar::workingFolder);
}
