// Water for the drawing tests: disturbed so that every vertex differs from its neighbours, with
// smooth images, drawn into the offscreen context and read back.
#pragma once

#include "offscreen/offscreenContext.h"
#include "water/waterSurface.h"

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vellmar::support {

// A few frames of pointer drag and travelling sources, so heights, normals and texture
// coordinates differ from vertex to vertex.
void disturb(WaterSurface& surface);

// Disturbed water at meshLevel with its textures, black (from a folder without map files: the
// same for every drawing compared), in the current context.
std::unique_ptr<WaterSurface> texturedSurface(int meshLevel);
// The same without images or GL.
std::unique_ptr<WaterSurface> untexturedSurface(int meshLevel);

// Smooth images, so a comparison does not hinge on single texels: a red-green floor with no
// blue, and a sky whose blue and partial alpha show wherever the reflection lands; uploaded.
void paintImages(WaterSurface& surface);

// The surface drawn on black by drawSurface, read back as RGBA rows, bottom row first.
std::vector<std::uint8_t> pictureOf(const WaterSurface& surface, const OffscreenContext& context);

GLint integerOf(GLenum name);

} // namespace vellmar::support
