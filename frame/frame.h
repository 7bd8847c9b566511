// One frame of the water, shared by every front end: the pokes under the pointer, the fingers and
// the rain, the four travelling sources, one simulation step, the mesh update, then clear and draw. The
// caller flushes and presents the picture. With a fixed simulation rate a frame takes any number of
// steps, each with its own pokes and its own spin.
#pragma once

#include "frame/frameState.h"
#include "water/waterSurface.h"

namespace vellmar {

// A frame of one step, as the demo runs it without a fixed rate (its spin is the idle handler's):
// advanceWater is everything before drawing, with no GL; drawWater clears and draws; runFrame
// is the one, then the other. A frame moves the state's rain on.
void advanceWater(WaterSurface& surface, FrameState& state);
void drawWater(const WaterSurface& surface);
void runFrame(WaterSurface& surface, FrameState& state);

// The points between the stages of a frame, for a front end that times them.
enum class FrameStage {
    stepped,     // the spins and the simulation steps
    meshUpdated,
    drawn,       // clear and draw issued; the GL may still be at work
};

// The steps of a frame (0 included): before each step the spin of a right drag (spinView), then
// the pokes and the step. The mesh is left as it was.
void stepWaterSteps(WaterSurface& surface, FrameState& state, int steps);

// The one frame cycle of every front end with a frame clock: stepWaterSteps, the mesh update, then
// drawWater, calling mark(stage) after each stage. With one step it is spinView then runFrame, the
// order in which the demo's idle and display handlers run them. Without a mark it compiles to the
// bare cycle.
template <typename StageMark>
void runSteppedFrame(WaterSurface& surface, FrameState& state, int steps, StageMark&& mark)
{
    stepWaterSteps(surface, state, steps);
    mark(FrameStage::stepped);
    surface.updateMesh();
    mark(FrameStage::meshUpdated);
    drawWater(surface);
    mark(FrameStage::drawn);
}
void runSteppedFrame(WaterSurface& surface, FrameState& state, int steps);

} // namespace vellmar
