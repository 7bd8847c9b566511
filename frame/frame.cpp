// The frame cycle: the pokes and the rain, the travelling sources and the steps, the mesh update,
// the drawing.
#include "frame/frame.h"

#include "frame/view.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace vellmar {

namespace {

struct Orbit {
    float offset; // radians
    float rowRate;
    float columnRate;
    std::int32_t depth;
};

constexpr Orbit orbits[] = {
    {0.0f, 2.0f, 4.0f, 128},
    {400.0f, 5.0f, 3.0f, 64},
    {800.0f, 3.0f, 2.0f, 84},
    {1000.0f, 4.0f, 3.0f, 100},
};

constexpr std::int32_t frontPokeDepth = 128;
constexpr std::int32_t backPokeDepth = 512; // seen from behind, the pointer digs four times as deep

// Seen from the back (whole degrees strictly between 90 and 270) the pointer's horizontal
// direction is mirrored on the water.
bool seenFromBehind(float rotationAngle)
{
    const double degrees = std::fabs(std::fmod(std::trunc(double(rotationAngle)), 360.0));
    return degrees > 90.0 && degrees < 270.0;
}

// A poke at the box position of a left drag (pokeX = -x / width, pokeY = y / height). The demo's
// view spreads the box over the whole pool; the cover view pokes the water under the place,
// which is never seen from behind.
void pokeUnder(WaterSurface& surface, const FrameState& state, float pokeX, float pokeY)
{
    if (state.viewFit == ViewFit::cover) {
        const PoolPoint under =
            coverPointAt(state.windowWidth, state.windowHeight, state.rotationAngle, -pokeX, pokeY);
        surface.poke(pokePositionFor(pokeCellShownAt(under.row)), pokePositionFor(pokeCellShownAt(under.column)),
                     frontPokeDepth);
    } else if (seenFromBehind(state.rotationAngle)) {
        surface.poke(pokeX, -pokeY, backPokeDepth);
    } else {
        surface.poke(-pokeX, -pokeY, frontPokeDepth);
    }
}

// The pokes under the pointer, the fingers and the rain, the travelling sources, and one
// simulation step. Each drop pokes as a finger at its place would.
void stepWater(WaterSurface& surface, FrameState& state)
{
    if (state.leftDrag)
        pokeUnder(surface, state, state.pokeX, state.pokeY);
    for (int i = 0; i < state.fingerCount; ++i)
        pokeUnder(surface, state, state.fingers[i].pokeX, state.fingers[i].pokeY);
    for (int drops = dropsForStep(state.rain, state.frameClock); drops > 0; --drops) {
        const DropPlace place = nextDropPlace(state.rain);
        pokeUnder(surface, state, -place.x, place.y);
    }
    for (const Orbit& orbit : orbits)
        surface.pokeOrbit(orbit.offset, orbit.rowRate, orbit.columnRate, orbit.depth);
    surface.step();
}

} // namespace

void advanceWater(WaterSurface& surface, FrameState& state)
{
    stepWater(surface, state);
    surface.updateMesh();
}

void drawWater(const WaterSurface& surface)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    surface.drawSurface();
}

void runFrame(WaterSurface& surface, FrameState& state)
{
    advanceWater(surface, state);
    drawWater(surface);
}

void stepWaterSteps(WaterSurface& surface, FrameState& state, int steps)
{
    for (int i = 0; i < steps; ++i) {
        spinView(state);
        stepWater(surface, state);
    }
}

void runSteppedFrame(WaterSurface& surface, FrameState& state, int steps)
{
    runSteppedFrame(surface, state, steps, [](FrameStage) {});
}

} // namespace vellmar
