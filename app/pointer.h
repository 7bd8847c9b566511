// What the mouse does to the program's state: a left-button drag pokes the water under the
// pointer, a right-button drag sets the spin, moving with no button ends both.
// No GL and no GLUT here, so every front end and every test can drive the same rules.
#pragma once

#include "app/appState.h"

namespace vellmar {

inline constexpr int leftButton = 0;
inline constexpr int rightButton = 2;

void applyMouseButton(AppState& state, int button);
void applyMotion(AppState& state, int x, int y);
void applyPassiveMotion(AppState& state);

} // namespace vellmar
