// Counting frames and steps over a measure of half a second.
#include "frame/rateMeter.h"

#include <cstdio>

namespace vellmar {

void RateMeter::count(std::int64_t elapsedTicks, int frameSteps)
{
    // A clock that stands still or runs backwards adds no time, but its frame and steps are still
    // counted.
    if (elapsedTicks > 0)
        measured += elapsedTicks;
    ++frames;
    steps += frameSteps;
    // The second test matters at one tick a second, where the integer half is 0 and an empty
    // measure would reach the division below.
    if (measured < ticksPerSecond / 2 || measured <= 0)
        return;
    const double seconds = double(measured) / double(ticksPerSecond);
    // At 1000 ticks a second, frames of 17 ticks complete a measure at the 30th: 510 ticks, so 30
    // / 0.51 = 58.8 frames a second.
    framesPerSecond = frames / seconds;
    stepsPerSecond = steps / seconds;
    measured = 0;
    frames = 0;
    steps = 0;
}

void formatReadout(char* buffer, std::size_t capacity, const RateMeter& meter, bool fixedRate)
{
    if (fixedRate)
        std::snprintf(buffer, capacity, "%.1f frames/s  %.1f steps/s", meter.framesPerSecond, meter.stepsPerSecond);
    else
        std::snprintf(buffer, capacity, "%.1f frames/s", meter.framesPerSecond);
}

} // namespace vellmar
