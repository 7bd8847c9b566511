// The readout's glyphs from GLUT's bitmap font, over the shared text overlay.
#include "app/readout.h"

#include "render/textOverlay.h"

#include <GL/freeglut.h>

namespace vellmar {

namespace {

void* const readoutFont = GLUT_BITMAP_9_BY_15;
constexpr int fontHeight = 15; // pixels, as the font's name says

} // namespace

void drawReadout(const char* text, int width, int height)
{
    beginTextOverlay(width, height);
    for (const TextLayer layer : textLayers) {
        placeTextLayer(layer, height, fontHeight);
        glutBitmapString(readoutFont, reinterpret_cast<const unsigned char*>(text));
    }
    endTextOverlay();
}

} // namespace vellmar
