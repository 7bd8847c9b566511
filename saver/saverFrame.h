// One frame of a screensaver, whatever window system it draws through: the frame clock's steps,
// the frame, the rate counted, and the demo's readout over the picture when asked for.
#pragma once

#include "frame/frameState.h"
#include "render/textOverlay.h"
#include "water/waterSurface.h"

#include <cstdint>

namespace vellmar {

// One frame of a saver, elapsedTicks after the previous one: the frame clock's steps, the frame,
// the rate counted, and the readout over it where readout is given and has its glyphs. The
// caller swaps the buffers.
void runSaverFrame(FrameState& state, WaterSurface& surface, std::int64_t elapsedTicks, const GlyphLists* readout,
                   int width, int height);

} // namespace vellmar
