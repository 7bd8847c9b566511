// What the mouse does to the program's state: a left-button drag pokes the water under the
// pointer, a right-button drag sets the spin, moving with no button ends both. Fingers on a touch
// screen poke as left drags do, each under itself.
// No GL and no GLUT here, so every front end and every test can drive the same rules.
#pragma once

#include "frame/frameState.h"

namespace vellmar {

inline constexpr int leftButton = 0;
inline constexpr int rightButton = 2;

void applyMouseButton(FrameState& state, int button);
void applyMotion(FrameState& state, int x, int y);
void applyPassiveMotion(FrameState& state);

// The fingers now on the water, in window pixels; beyond maxFingers they are left out, and none
// lifts them all.
struct FingerPosition {
    int x = 0;
    int y = 0;
};
void applyFingers(FrameState& state, const FingerPosition* positions, int count);

} // namespace vellmar
