// The fixed numbers of the vertex grid laid over the height field.
//
//   coarse: 50 x 50 vertices, vertex i <-> simulation cell i + 1
//   dense:  99 x 99 vertices, simulation cells on the even rows and columns,
//           odd rows and columns halfway between; row and column 99 are a guard
//           of still water beyond the last vertex
#pragma once

namespace vellmar {

inline constexpr int coarseVertices = 50;
inline constexpr int denseVertices = 99;
inline constexpr float gridStepX = 0.15384616f;    // 2/13: world x between two simulation cells
inline constexpr float gridStepY = 0.13333334f;    // 2/15: world y between two simulation cells
inline constexpr float textureStep = 0.020408163f; // 1/49: first cell at 0, fiftieth at 1
inline constexpr int gridOriginIndex = 23;         // the simulation cell placed at x = 0 and y = 0

} // namespace vellmar
