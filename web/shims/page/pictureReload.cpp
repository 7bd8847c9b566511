// The visitor's own pictures (pictures.js) replace map1.dat or map2.dat in the program's file
// system; the water then reads and uploads both as it did at start-up, so a new picture gets the
// same loader, texture set-up and reduction for small boards as the first ones. The page's
// contract exports it (web/programContract.js).
#include "app/appState.h"
#include "water/waterSurface.h"

extern "C" void vellmarReloadImages()
{
    if (vellmar::appState.surface != nullptr)
        vellmar::appState.surface->reloadImages(vellmar::workingFolder);
}
