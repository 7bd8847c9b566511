// The members of Painting (proceduralMaps.h), for the files that define a painter: each
// instantiates Painting for its own painter, which has a square side, bytes per pixel and
// paintRow(image, row).
#pragma once

#include "maps/proceduralMaps.h"

#include <algorithm>

namespace vellmar::maps {

template <class Painter>
Painting<Painter>::Painting()
    : painter(std::make_unique<Painter>()), picture(Painter::side, Painter::side, Painter::bytesPerPixel)
{
}

template <class Painter>
Painting<Painter>::~Painting() = default;

template <class Painter>
bool Painting<Painter>::paintRows(int rows)
{
    const int end = std::min(Painter::side, nextRow + std::max(rows, 0));
    for (; nextRow < end; ++nextRow)
        painter->paintRow(picture, nextRow);
    return nextRow == Painter::side;
}

} // namespace vellmar::maps
