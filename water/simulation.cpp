// The integer height-field wave simulation: one damped step per frame, and the disturbances
// that subtract depth from single cells.
//
// Heights wrap in two's complement when a sum leaves the 32-bit range: additions are made
// unsigned and converted back, and right shifts of signed values are arithmetic (floor).
#include "water/waterSurface.h"

#include <cmath>

namespace vellmar {

namespace {

constexpr int interiorFirst = 1;
constexpr int interiorLast = 50;
constexpr int lastCell = fieldSize - 1;
constexpr int phaseMask = 1023;
constexpr int smoothingPasses = 4; // the first from the field, three more in place
constexpr double phaseToAngle = 0.0030679615757711913; // nearest double to 3.1415926535897 / 1024
constexpr double orbitRadius = 25.0;
constexpr double pokeScale = 50.0; // cells per unit of pointer position
constexpr int centreCell = 26;
constexpr int wrapPeriod = 50;

std::int32_t wrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrappingSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// 3 x here + 2 x right + 2 x below + below-right, over 8: leans toward the right and lower neighbours.
std::int16_t smoothed(std::int32_t here, std::int32_t right, std::int32_t below, std::int32_t belowRight)
{
    const auto sum = static_cast<std::uint32_t>(here) * 3u + static_cast<std::uint32_t>(right) * 2u
        + static_cast<std::uint32_t>(below) * 2u + static_cast<std::uint32_t>(belowRight);
    return static_cast<std::int16_t>(static_cast<std::int32_t>(sum) >> 3); // keeps the low 16 bits
}

// The cell index a pointer position or an orbit lands on, still unbounded; none when the
// position is not a number or infinite, since no cell lies there.
bool truncatedIndex(double position, double& index)
{
    if (!std::isfinite(position))
        return false;
    index = std::trunc(position) + centreCell;
    return true;
}

// Brings an index above 50 into 1 to 50 and one below 0 into 0 to 49, with a period of 50;
// an index from 0 to 50 stays. Works in double so pointer positions far outside the window
// wrap exactly like near ones.
int wrappedCell(double index)
{
    if (index > interiorLast)
        index = std::fmod(index - 1.0, wrapPeriod) + 1.0;
    else if (index < 0.0) {
        index = std::fmod(index, wrapPeriod);
        if (index < 0.0)
            index += wrapPeriod;
    }
    return static_cast<int>(index);
}

int clampedCell(double index)
{
    if (index > interiorLast)
        return interiorLast;
    if (index < 0.0)
        return 0;
    return static_cast<int>(index);
}

} // namespace

void WaterSurface::step()
{
    phase = (phase + 2) & phaseMask;

    auto& older = *olderHeight;
    const auto& newer = *newerHeight;
    for (int r = interiorFirst; r <= interiorLast; ++r) {
        for (int c = interiorFirst; c <= interiorLast; ++c) {
            const std::int32_t sum = wrappingAdd(wrappingAdd(newer[r - 1][c], newer[r + 1][c]),
                                                 wrappingAdd(newer[r][c - 1], newer[r][c + 1]));
            const std::int32_t wave = wrappingSub(sum >> 1, older[r][c]);
            older[r][c] = wrappingSub(wave, wave >> 4);
        }
    }

    // The top row and left column repeat their inner neighbour; the bottom row and right
    // column repeat row 1 and column 1, so the field wraps at those edges. Row 51 is not
    // part of the column copies: its corners keep what row 1 held before them.
    for (int c = 0; c < fieldSize; ++c) {
        older[0][c] = older[1][c];
        older[lastCell][c] = older[1][c];
    }
    for (int r = 0; r < lastCell; ++r) {
        older[r][0] = older[r][1];
        older[r][lastCell] = older[r][1];
    }

    auto* const computed = olderHeight;
    olderHeight = newerHeight;
    newerHeight = computed;

    // The smoothed copy shows the state before the one just computed: the picture trails by a step.
    const auto& shown = *olderHeight;
    for (int r = interiorFirst; r <= interiorLast; ++r)
        for (int c = interiorFirst; c <= interiorLast; ++c)
            smoothHeight[r][c] = smoothed(shown[r][c], shown[r][c + 1], shown[r + 1][c], shown[r + 1][c + 1]);
    // In place is safe: each cell reads only cells that come later in row-major order.
    for (int pass = 1; pass < smoothingPasses; ++pass)
        for (int r = interiorFirst; r <= interiorLast; ++r)
            for (int c = interiorFirst; c <= interiorLast; ++c)
                smoothHeight[r][c] = smoothed(smoothHeight[r][c], smoothHeight[r][c + 1],
                                              smoothHeight[r + 1][c], smoothHeight[r + 1][c + 1]);
}

void WaterSurface::poke(float rowPos, float columnPos, std::int32_t depth)
{
    double row = 0.0;
    double column = 0.0;
    if (!truncatedIndex((double(rowPos) - 0.5) * pokeScale, row)
        || !truncatedIndex((double(columnPos) - 0.5) * pokeScale, column))
        return;
    auto& cell = (*olderHeight)[wrappedCell(row)][wrappedCell(column)];
    cell = wrappingSub(cell, depth);
}

float pokePositionFor(int cell)
{
    // poke truncates toward zero, so the offset from the centre goes half a cell further out.
    const int offset = cell - centreCell;
    return float(0.5 + (offset + (offset < 0 ? -0.5 : 0.5)) / pokeScale);
}

void WaterSurface::pokeOrbit(float offset, float rowRate, float columnRate, std::int32_t depth)
{
    const double angle = phase * phaseToAngle;
    double row = 0.0;
    double column = 0.0;
    if (!truncatedIndex(orbitRadius * std::cos(double(rowRate) * angle + double(offset)), row)
        || !truncatedIndex(orbitRadius * std::sin(double(columnRate) * angle + double(offset)), column))
        return;
    auto& cell = (*olderHeight)[clampedCell(row)][clampedCell(column)];
    cell = wrappingSub(cell, depth);
}

} // namespace vellmar
