// The default floor and sky, made from deterministic noise and a little geometry: the same
// pixels on every run and every machine with the same build.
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
