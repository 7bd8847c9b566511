// One frame of the water, shared by every front end: the poke under the pointer, the four
// travelling sources, one simulation step, the mesh update, then clear and draw. The caller
// flushes and presents the picture.
#pragma once

#include "app/appState.h"
#include "water/waterSurface.h"

namespace vellmar {

// Everything of a frame before drawing; no GL.
void advanceWater(WaterSurface& surface, const AppState& state);
void runFrame(WaterSurface& surface, const AppState& state);

// The stages of a frame, for front ends that time them apart: advanceWater is stepWater then
// the mesh update, runFrame is advanceWater then drawWater.
void stepWater(WaterSurface& surface, const AppState& state); // the pokes and one simulation step
void drawWater(const WaterSurface& surface);                  // clear, then draw

} // namespace vellmar
