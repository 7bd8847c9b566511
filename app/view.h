// The projection and the model-view matrix of the water plane: the initial view, the spin about
// the vertical axis, and the projection for a drawable size. GL only, no window system.
#pragma once

#include "app/appState.h"

namespace vellmar {

void resetView(AppState& state);
// Viewport, projection and view for a new drawable size; forced to 640 x 480 on fullscreen-only boards.
void reshapeView(AppState& state, int width, int height);
// One spin step on the current model-view matrix.
void spinView(AppState& state);

} // namespace vellmar
