// Pointer state changes behind the mouse handlers.
#include "frame/pointer.h"

namespace vellmar {

namespace {

// A window of size 0 (minimised, or a reshape to nothing) counts as one pixel, so a drag
// never divides by zero.
float atLeastOne(int size)
{
    return size > 0 ? float(size) : 1.0f;
}

float pokeXAt(const FrameState& state, int x)
{
    return -float(x) / atLeastOne(state.windowWidth);
}

float pokeYAt(const FrameState& state, int y)
{
    return float(y) / atLeastOne(state.windowHeight);
}

} // namespace

void applyMouseButton(FrameState& state, int button)
{
    state.mouseButton = button; // press and release alike: the drag ends only with a passive move
}

void applyMotion(FrameState& state, int x, int y)
{
    if (state.mouseButton == rightButton) {
        // Only horizontal movement counts; standing still keeps the spin going.
        if (x < state.lastMouseX)
            state.rotationStep = -1.0f;
        else if (x > state.lastMouseX)
            state.rotationStep = 1.0f;
        state.lastMouseX = x;
        state.leftDrag = 0;
    } else if (state.mouseButton == leftButton) {
        state.leftDrag = 1;
        state.pokeY = pokeYAt(state, y);
        state.pokeX = pokeXAt(state, x);
    } else {
        state.leftDrag = 0;
    }
}

void applyPassiveMotion(FrameState& state)
{
    state.mouseButton = -1;
    state.rotationStep = 0.0f;
    state.leftDrag = 0;
}

void applyFingers(FrameState& state, const FingerPosition* positions, int count)
{
    state.fingerCount = count < 0 ? 0 : count > maxFingers ? maxFingers : count;
    for (int i = 0; i < state.fingerCount; ++i)
        state.fingers[i] = {pokeXAt(state, positions[i].x), pokeYAt(state, positions[i].y)};
}

} // namespace vellmar
