// The page's drawSurface: the water from vertex arrays (render/surfaceArrays.h) instead of vertex
// by vertex, since through Emscripten's GL emulation every immediate-mode call is a call into
// JavaScript, tens of thousands a frame. The same passes in the same state as the demo's drawing;
// tests/draw_test.cpp shows the two feeds drawing the same pixels on Mesa, and frames.test.mjs
// compares the page's frames with vellmar-render's.
#include "render/surfaceArrays.h"
#include "water/waterSurface.h"

#include <GL/freeglut.h>

namespace vellmar {

namespace {

SurfaceArrays arrays; // the program's one context draws the one surface
bool entryPointsLoaded = false;

} // namespace

void WaterSurface::drawSurface() const
{
    if (!entryPointsLoaded)
        entryPointsLoaded = arrays.loadEntryPoints(glutGetProcAddress); // procAddress.cpp
    if (entryPointsLoaded)
        arrays.draw(*this);
}

} // namespace vellmar
