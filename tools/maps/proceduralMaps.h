// The default floor and sky, made from deterministic noise and a little geometry: the same
// pixels on every run and every machine with the same build. The floor is painted in floor.cpp,
// the sky in sky.cpp, both on the value noise of noise.h.
//
// The browser page makes these images at start-up, so they are computed axis by axis: whatever
// depends on the column alone (the lattice cell of each noise, where a pixel lies in its tile)
// is worked out once per column, whatever depends on the row alone once per row, and the
// lattice hashes once per row of lattice points. Each pixel then combines them with the very
// operations, in the very order, of the plain formula, so the pixels are the same to the bit.
#pragma once

#include "tools/maps/mapFile.h"

namespace vellmar::maps {

// A tiled pool floor, 1024 x 1024 RGB, that repeats seamlessly at texture coordinates 0..1.
Image makeFloor();

// A bright sky with soft clouds and a sun, 256 x 256 RGBA; alpha is the reflection strength.
Image makeSky();

// Reflection strength (0..1) at an environment texture coordinate (s, t): weak at the centre,
// where flat water looking straight down samples, rising toward the rim as the Fresnel effect does.
double fresnelAlpha(double s, double t);

} // namespace vellmar::maps
