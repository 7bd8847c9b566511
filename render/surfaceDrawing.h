// What drawSurface draws with: the strips' reach over the mesh and the GL state of each pass once
// the textures are in place. The benchmark floor draws the same strips with the same state, and
// the page draws them joined into one strip from vertex arrays.
#pragma once

#include "mesh/meshGrid.h"
#include "water/waterSurface.h"

#include <cstdint>

namespace vellmar {

// The last row and column the strips reach: the dense grid's last vertex, the coarse grid's one
// before its last.
inline constexpr int stripLast(bool denseMesh) { return denseMesh ? denseVertices - 1 : coarseVertices - 2; }
// Rows and columns between neighbouring strip vertices: sparse drawing skips every other one.
inline constexpr int stripStride(bool sparseDraw) { return sparseDraw ? 2 : 1; }

// The strips joined into one, for a single indexed draw. Strip r pairs rows r + S and r, columns
// S to L; between two strips the last vertex of one and the first of the next are repeated:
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

// One vertex of the mesh with all a pass reads, side by side, for drawing from vertex arrays.
struct PackedVertex {
    float refractUV[2];
    float envUV[2];
    float position[3];
};

inline PackedVertex packVertex(const WaterSurface& surface, int row, int column)
{
    const float* uv = surface.refractUV[row][column];
    const float* env = surface.envUV[row][column];
    const float* at = surface.position[row][column];
    return {{uv[0], uv[1]}, {env[0], env[1]}, {at[0], at[1], at[2]}};
}

// One pass: the floor on unit 0 (its initial modulate mode), the sky on unit 1 (decal), blended.
void setOnePassState();
// First of two passes: the floor alone, replacing.
void setRefractionPassState();
// Second of two passes: the sky blended over the floor. The caller sets the GL_EQUAL depth test.
void setReflectionPassState();

} // namespace vellmar
