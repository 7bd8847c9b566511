// Water for the tests of frames of several steps: still water, a drag held on one spot, frames
// advanced without drawing, and a comparison of everything the simulation and the mesh keep.
#pragma once

#include "frame/frame.h"
#include "frame/frameState.h"
#include "water/waterSurface.h"

#include <cstring>
#include <memory>

namespace vellmar::support {

inline std::unique_ptr<WaterSurface> stillWater()
{
    return std::make_unique<WaterSurface>(2, WithoutGraphics{});
}

// Everything the simulation and the mesh update keep, compared byte for byte.
inline bool sameWater(const WaterSurface& a, const WaterSurface& b)
{
    return a.phase == b.phase && std::memcmp(a.olderHeight, b.olderHeight, sizeof a.heightA) == 0
        && std::memcmp(a.newerHeight, b.newerHeight, sizeof a.heightA) == 0
        && std::memcmp(a.smoothHeight, b.smoothHeight, sizeof a.smoothHeight) == 0
        && std::memcmp(a.position, b.position, sizeof a.position) == 0
        && std::memcmp(a.normal, b.normal, sizeof a.normal) == 0
        && std::memcmp(a.refractUV, b.refractUV, sizeof a.refractUV) == 0
        && std::memcmp(a.envUV, b.envUV, sizeof a.envUV) == 0;
}

// A frame of a given number of steps, without drawing it: the steps, then one mesh update.
inline void advanceWaterSteps(WaterSurface& surface, FrameState& state, int steps)
{
    stepWaterSteps(surface, state, steps);
    surface.updateMesh();
}

// A drag held on one spot, so every step pokes the pointer's cell as well as the sources'.
inline FrameState dragging()
{
    FrameState state;
    state.leftDrag = 1;
    state.pokeX = -0.71f;
    state.pokeY = 0.23f;
    return state;
}

} // namespace vellmar::support
