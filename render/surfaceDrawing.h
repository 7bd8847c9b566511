// The drawing of the water, written once and fed two ways: the walk over the strips and the order
// of the passes are here; drawSurface.cpp feeds them vertex by vertex in immediate mode (the demo,
// vellmar-render, the saver), surfaceArrays.cpp from vertex arrays in one draw a pass (the page,
// the benchmark's bound).
//
// Strips pair rows r + S and r; column 0 is never drawn:
//
//   (r+S, S) (r+S, 2S) ... (r+S, L)
//     |   \    |   \         |
//   (r,   S) (r,   2S) ... (r,   L)
#pragma once

#include "mesh/meshGrid.h"
#include "water/waterSurface.h"

#include <GL/gl.h>

#include <cstdint>

namespace vellmar {

// The last row and column the strips reach: the dense grid's last vertex, the coarse grid's one
// before its last.
inline constexpr int stripLast(bool denseMesh) { return denseMesh ? denseVertices - 1 : coarseVertices - 2; }
// Rows and columns between neighbouring strip vertices: sparse drawing skips every other one.
inline constexpr int stripStride(bool sparseDraw) { return sparseDraw ? 2 : 1; }

// Every strip in drawing order: strips.beginStrip(), strips.vertex(row, column) for each of its
// vertices, strips.endStrip().
template <typename Strips>
void walkStrips(int last, int stride, Strips& strips)
{
    for (int r = 0; r < last; r += stride) {
        strips.beginStrip();
        for (int c = stride; c <= last; c += stride) {
            strips.vertex(r + stride, c);
            strips.vertex(r, c);
        }
        strips.endStrip();
    }
}

// What one pass draws: both images at once on two texture units, or one of the two passes.
enum class SurfacePass {
    bothImages, // unit 0 the floor (refractUV), unit 1 the sky (envUV)
    refraction, // the floor alone (refractUV)
    reflection, // the sky over it (envUV)
};

// One pass: the floor on unit 0 (its initial modulate mode), the sky on unit 1 (decal), blended.
void setOnePassState();
// First of two passes: the floor alone, replacing.
void setRefractionPassState();
// Second of two passes: the sky blended over the floor. The caller sets the GL_EQUAL depth test.
void setReflectionPassState();

// The passes of the water, each in its GL state once the textures are in place, sent by
// feed.drawPass(pass). Both paths give refraction x (1 - alpha) + reflection x alpha.
template <typename Feed>
void drawPasses(const WaterSurface& surface, Feed& feed)
{
    if (surface.multitexture) {
        if (surface.texturesReady)
            setOnePassState();
        feed.drawPass(SurfacePass::bothImages);
        return;
    }
    if (surface.texturesReady)
        setRefractionPassState();
    feed.drawPass(SurfacePass::refraction);
    // The reflection lands only where the first pass left exactly this depth.
    glDepthFunc(GL_EQUAL);
    if (surface.texturesReady)
        setReflectionPassState();
    feed.drawPass(SurfacePass::reflection);
    glDepthFunc(GL_LESS);
}

// The strips joined into one, for a single indexed draw. Between two strips the last vertex of one
// and the first of the next are repeated:
//
//   strip A: a0 a1 ... an    strip B: b0 b1 ... bm
//   joined:  a0 a1 ... an an b0 b0 b1 ... bm
//
// Every strip has an even count, so B's triangles keep the places, and with them the vertex order,
// they had in their own strip; the four triangles the repeats make have no area and cover no
// pixel. A vertex is named by its place in the mesh arrays, row x meshArraySize + column.
using StripIndex = std::uint16_t; // WebGL 1 draws by 16-bit index
inline constexpr int joinedStripCapacity = // the dense mesh, every vertex
    (denseVertices - 1) * 2 * (denseVertices - 1) + 2 * (denseVertices - 2);
static_assert(meshArraySize * meshArraySize - 1 <= 0xffff, "every vertex of the mesh arrays has a StripIndex");

constexpr StripIndex meshIndex(int row, int column) { return StripIndex(row * meshArraySize + column); }

// Writes the joined strip of the given reach and stride into order and returns its length.
int joinStrips(int last, int stride, StripIndex (&order)[joinedStripCapacity]);

} // namespace vellmar
