// The projection and the model-view matrix of the water plane: the initial view, the spin about
// the vertical axis, and the projection for a drawable size. GL only, no window system.
#pragma once

#include "frame/frameState.h"

namespace vellmar {

void resetView(FrameState& state);
// Viewport, projection and view for a new drawable size; forced to 640 x 480 on fullscreen-only boards.
void reshapeView(FrameState& state, int width, int height);
// One spin step on the current model-view matrix.
void spinView(FrameState& state);

} // namespace vellmar
