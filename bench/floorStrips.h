// The floors a frame is measured against: the surface's own strips, captured once from a
// disturbed surface into one interleaved array in drawing order, and drawn with the same GL
// state and textures as drawSurface, but with no simulation and no mesh update behind them:
// once in immediate mode (the cheapest feed of the same calls) and once from a vertex buffer
// object (what the GL does when it is spared the per-vertex calls).
#pragma once

#include "render/surfaceDrawing.h"
#include "water/waterSurface.h"

#include <GL/gl.h>

#include <string>
#include <vector>

namespace vellmar::bench {

using FloorVertex = PackedVertex;

class FloorStrips {
public:
    FloorStrips() = default;
    FloorStrips(const FloorStrips&) = delete;
    FloorStrips& operator=(const FloorStrips&) = delete;
    ~FloorStrips();

    // Copies the strips of the surface's level and fills the vertex buffer; needs a current
    // context. False with a reason when the GL lacks the buffer entry points.
    bool capture(const WaterSurface& surface, std::string& error);

    // One pass with two texture units, or two passes, exactly as drawSurface sets them up.
    void drawImmediate(int passes) const;
    void drawBuffer(int passes) const;

private:
    std::vector<FloorVertex> vertices; // every strip's vertices, strip after strip
    std::vector<GLint> stripFirst;     // index of each strip's first vertex
    std::vector<GLsizei> stripCount;   // vertices per strip
    GLuint buffer = 0;
};

} // namespace vellmar::bench
