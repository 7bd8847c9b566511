// One frame of the water, shared by every front end: the pokes under the pointer and the fingers,
// the four travelling sources, one simulation step, the mesh update, then clear and draw. The
// caller flushes and presents the picture. With a fixed simulation rate a frame takes any number of
// steps, each with its own pokes and its own spin.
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

// The points between the stages of a frame, for a front end that times them.
enum class FrameStage {
    stepped,     // the spins and the simulation steps
    meshUpdated,
    drawn,       // clear and draw issued; the GL may still be at work
};

// The steps of a frame (0 included): before each step the spin of a right drag (spinView), then
// the pokes and the step.
void stepWaterSteps(WaterSurface& surface, AppState& state, int steps);

// A frame of a given number of steps: stepWaterSteps, then one mesh update. With one step it is
// spinView then advanceWater, the order in which the demo's idle and display handlers run them.
void advanceWaterSteps(WaterSurface& surface, AppState& state, int steps);

// The one frame cycle of every front end: advanceWaterSteps, then drawWater, calling
// mark(stage) after each stage. Without a mark it compiles to the bare cycle.
template <typename StageMark>
void runSteppedFrame(WaterSurface& surface, AppState& state, int steps, StageMark&& mark)
{
    stepWaterSteps(surface, state, steps);
    mark(FrameStage::stepped);
    surface.updateMesh();
    mark(FrameStage::meshUpdated);
    drawWater(surface);
    mark(FrameStage::drawn);
}
void runSteppedFrame(WaterSurface& surface, AppState& state, int steps);

} // namespace vellmar
