// What drawSurface draws with: the strips' reach over the mesh and the GL state of each pass once
// the textures are in place. The benchmark floor draws the same strips with the same state.
#pragma once

#include "mesh/meshGrid.h"

namespace vellmar {

// The last row and column the strips reach: the dense grid's last vertex, the coarse grid's one
// before its last.
inline constexpr int stripLast(bool denseMesh) { return denseMesh ? denseVertices - 1 : coarseVertices - 2; }
// Rows and columns between neighbouring strip vertices: sparse drawing skips every other one.
inline constexpr int stripStride(bool sparseDraw) { return sparseDraw ? 2 : 1; }

// One pass: the floor on unit 0 (its initial modulate mode), the sky on unit 1 (decal), blended.
void setOnePassState();
// First of two passes: the floor alone, replacing.
void setRefractionPassState();
// Second of two passes: the sky blended over the floor. The caller sets the GL_EQUAL depth test.
void setReflectionPassState();

} // namespace vellmar
