// The lattice hashes, the lattice cells along an axis, and the noise rows and octaves built on them.
#include "maps/noise.h"

#include "maps/painting.h"

#include <cmath>

namespace vellmar::maps {

namespace {

// Each step can be undone (the multipliers are odd), so different inputs give different results; 0
// stays 0.
std::uint32_t scramble(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

int wrapIndex(int i, int period)
{
    // % takes the sign of i: -1 with period 5 gives -1, which becomes 4.
    const int m = i % period;
    return m < 0 ? m + period : m;
}

} // namespace

double latticeRandom(int i, int j, std::uint32_t seed)
{
    // j is hashed with the seed before i joins in, so swapping i and j gives another point.
    const std::uint32_t h = scramble(std::uint32_t(i) * 0x9e3779b1U ^ scramble(std::uint32_t(j) + seed * 0x85ebca77U));
    // The top 24 bits over 2^24 stay below 1.
    return double(h >> 8) / double(1U << 24);
}

NoiseAxis noiseAxis(double x, int period)
{
    // floor, not a cast, keeps negative x in the right cell: x = -0.25 with period 5 gives low 4,
    // high 0 and an ease of 0.84375.
    const double x0 = std::floor(x);
    const int low = wrapIndex(int(x0), period);
    return {low, wrapIndex(low + 1, period), smoothstep(0.0, 1.0, x - x0)};
}

NoiseRow::NoiseRow(int periodX, int periodY, std::uint32_t seed)
    : linePeriod(periodY), lineSeed(seed), below(std::size_t(periodX)), above(std::size_t(periodX))
{
}

void NoiseRow::moveTo(double y)
{
    const NoiseAxis next = noiseAxis(y, linePeriod);
    // A fresh axis is 0, 0, which a period of 1 would match, hence the hashed flag. The ease is
    // updated even when the lines stay.
    const bool sameLines = hashed && next.low == axis.low && next.high == axis.high;
    axis = next;
    if (sameLines)
        return;
    for (std::size_t i = 0; i < below.size(); ++i) {
        below[i] = latticeRandom(int(i), axis.low, lineSeed);
        above[i] = latticeRandom(int(i), axis.high, lineSeed);
    }
    hashed = true;
}

FractalNoise::FractalNoise(int periodX, int periodY, int octaves, std::uint32_t seed)
    : firstPeriodX(periodX)
{
    // Periods double along with the frequency, so every octave repeats over the same span; 5 gives
    // 5, 10, 20.
    for (int octave = 0; octave < octaves; ++octave)
        rows.emplace_back(periodX << octave, periodY << octave, seed + std::uint32_t(octave));
}

void FractalNoise::axesAt(double x, NoiseAxis* axes) const
{
    int period = firstPeriodX;
    for (std::size_t octave = 0; octave < rows.size(); ++octave) {
        axes[octave] = noiseAxis(x, period);
        x *= 2.0;
        period *= 2;
    }
}

void FractalNoise::moveTo(double y)
{
    for (NoiseRow& row : rows) {
        row.moveTo(y);
        y *= 2.0;
    }
}

std::vector<NoiseAxis> fractalColumns(const FractalNoise& noise, int side, double scale, double shift)
{
    // Column x starts at x * octaveCount(): with 5 octaves, column 2 starts at entry 10.
    std::vector<NoiseAxis> axes(std::size_t(side) * noise.octaveCount());
    for (int x = 0; x < side; ++x)
        noise.axesAt(texelCentre(x, side) * scale + shift, &axes[std::size_t(x) * noise.octaveCount()]);
    return axes;
}

} // namespace vellmar::maps
