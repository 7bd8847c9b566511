// Pointer state changes behind the mouse handlers.
#include "app/pointer.h"

namespace vellmar {

namespace {

// A window of size 0 (minimised, or a reshape to nothing) counts as one pixel, so a drag
// never divides by zero.
float atLeastOne(int size)
{
    return size > 0 ? float(size) : 1.0f;
}

} // namespace

void applyMouseButton(AppState& state, int button)
{
    state.mouseButton = button; // press and release alike: the drag ends only with a passive move
}

void applyMotion(AppState& state, int x, int y)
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
        state.pokeY = float(y) / atLeastOne(state.windowHeight);
        state.pokeX = -float(x) / atLeastOne(state.windowWidth);
    } else {
        state.leftDrag = 0;
    }
}

void applyPassiveMotion(AppState& state)
{
    state.mouseButton = -1;
    state.rotationStep = 0.0f;
    state.leftDrag = 0;
}

} // namespace vellmar
