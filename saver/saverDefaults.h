// How both screensavers run unless told otherwise: vellmar-saver's command line and vellmar.scr's
// settings start from the same pace and the same cap on frames.
#pragma once

namespace vellmar {

inline constexpr double defaultSaverStepsPerSecond = 60.0; // the water's pace, as VELLMAR_RATE takes it
// A cap that keeps an idle desktop from being kept busy.
inline constexpr int defaultSaverFramesPerSecond = 30;
inline constexpr long microsecondsPerSecond = 1'000'000;
// The cap as xscreensaver's pacing convention gives it: microseconds from one frame to the next.
inline constexpr long defaultFrameDelayMicroseconds = microsecondsPerSecond / defaultSaverFramesPerSecond;

} // namespace vellmar
