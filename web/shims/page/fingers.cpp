// The fingers on the page's water (fingers.js) into the demo's pointer rules, where each one
// pokes as a left drag does. frames.test.mjs compares two fingers with vellmar-render --finger.
#include "app/appState.h"
#include "frame/pointer.h"

#include <emscripten/emscripten.h>

namespace {

vellmar::FingerPosition positions[vellmar::maxFingers]; // written by fingers.js, in window pixels

} // namespace

extern "C" {

// Where fingers.js writes up to vellmarFingerCapacity() positions, x then y, as 32-bit integers.
EMSCRIPTEN_KEEPALIVE vellmar::FingerPosition* vellmarFingerPositions()
{
    return positions;
}

EMSCRIPTEN_KEEPALIVE int vellmarFingerCapacity()
{
    return vellmar::maxFingers;
}

EMSCRIPTEN_KEEPALIVE void vellmarApplyFingers(int count)
{
    vellmar::applyFingers(vellmar::appState, positions, count);
}

} // extern "C"
