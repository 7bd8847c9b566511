// The projection and the model-view matrix of the water plane, in the state's view fit: the
// initial view, the spin, and the projection for a drawable size. The demo's view looks at the
// whole pool in perspective and spins it about the vertical axis; the cover view looks from
// straight above, the pool covering the drawable, and spins the water about the line of sight.
// GL only, no window system.
#pragma once

#include "frame/frameState.h"

namespace vellmar {

void resetView(FrameState& state);
// Viewport, projection and view for a new drawable size; forced to the fullscreen-only boards'
// one size on those.
void reshapeView(FrameState& state, int width, int height);
// One spin step on the current model-view matrix.
void spinView(FrameState& state);

} // namespace vellmar
