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

#include "maps/mapFile.h"

#include <memory>
#include <utility>

namespace vellmar::maps {

class FloorPainter;
class SkyPainter;

// A map painted a band of rows per call, for a caller that must stay responsive between bands:
// the page makes its maps in short tasks of its start. The pixels are those of makeFloor and
// makeSky, which paint every row in one call.
template <class Painter>
class Painting {
public:
    Painting();
    ~Painting();
    // Paints up to rows more rows; true once the image is complete.
    bool paintRows(int rows);
    const Image& image() const { return picture; }
    Image take() { return std::move(picture); }

private:
    std::unique_ptr<Painter> painter;
    Image picture;
    int nextRow = 0;
};

using FloorPainting = Painting<FloorPainter>;
using SkyPainting = Painting<SkyPainter>;

// A tiled pool floor, 1024 x 1024 RGB, that repeats seamlessly at texture coordinates 0..1.
Image makeFloor();

// A bright sky with soft clouds and a sun, 256 x 256 RGBA; alpha is the reflection strength.
Image makeSky();

// Reflection strength (0..1) at an environment texture coordinate (s, t): weak at the centre,
// where flat water looking straight down samples, rising toward the rim as the Fresnel effect does.
double fresnelAlpha(double s, double t);

} // namespace vellmar::maps
