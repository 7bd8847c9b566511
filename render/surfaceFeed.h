// Which feed sends the water's strips to the GL, chosen once by the front end before its first
// frame: immediate mode, vertex by vertex, as the demo draws; or vertex arrays in buffer objects
// (render/surfaceArrays.h), one upload and one indexed draw a pass, which the page takes, since
// through Emscripten's GL emulation every immediate-mode call is a call into JavaScript, tens of
// thousands a frame. Either way drawSurface walks the same strips in the same passes
// (render/surfaceDrawing.h), which tests/surface_arrays_test.cpp holds to the same pixels.
#pragma once

#include "render/multitexture.h"

namespace vellmar {

enum class SurfaceFeed {
    immediate,    // glBegin, glTexCoord and glVertex: the demo, vellmar-render, the savers
    vertexArrays, // buffer objects: the page
};

// drawSurface feeds every surface so from now on. The vertex arrays need the entry points of
// buffer objects, looked up through lookup in the current context: false, with immediate mode
// kept, when the GL lacks them.
bool useSurfaceFeed(SurfaceFeed feed, EntryPointLookup lookup);

} // namespace vellmar
