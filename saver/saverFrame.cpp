// A saver's frame and its readout.
#include "saver/saverFrame.h"

#include "frame/frame.h"
#include "frame/rateMeter.h"

namespace vellmar {

void runSaverFrame(FrameState& state, WaterSurface& surface, std::int64_t elapsedTicks, const GlyphLists* readout,
                   int width, int height)
{
    const int steps = state.frameClock.stepsFor(elapsedTicks);
    runSteppedFrame(surface, state, steps);
    // Counted before the readout is formatted, so the text already includes this frame and its
    // steps.
    state.rateMeter.count(elapsedTicks, steps);
    // With listBase 0 there are no glyph lists to call, so the frame goes without its text.
    if (readout != nullptr && readout->listBase != 0) {
        char text[readoutCapacity];
        formatReadout(text, sizeof text, state.rateMeter, state.frameClock.fixedRate());
        drawGlyphLists(*readout, text, width, height);
    }
}

} // namespace vellmar
