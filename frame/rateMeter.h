// Frames and simulation steps a second as the program actually runs them, for the readout.
// No GL and no clock of its own: the caller says how much time each frame took.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellmar {

struct RateMeter {
    std::int64_t ticksPerSecond = 1; // resolution of the elapsed times given to count
    std::int64_t measured = 0;       // ticks counted since the last figures
    int frames = 0;                  // frames and steps since the last figures
    int steps = 0;
    double framesPerSecond = 0.0;    // the last figures; 0 until a first measure is complete
    double stepsPerSecond = 0.0;

    // One frame of steps, elapsedTicks after the previous one; the figures are renewed about
    // twice a second, so that they can be read.
    void count(std::int64_t elapsedTicks, int frameSteps);
};

// A buffer of this many characters holds the readout's whole line.
constexpr std::size_t readoutCapacity = 64;

// The readout's line, cut to fit the buffer: frames a second, and steps a second when the
// rate is fixed (otherwise they are the same figure).
void formatReadout(char* buffer, std::size_t capacity, const RateMeter& meter, bool fixedRate);

} // namespace vellmar
