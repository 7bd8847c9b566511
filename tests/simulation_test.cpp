// The integer wave simulation without GL: where disturbances land, the damped step, the border
// copies, the smoothing and the two's complement wrap-around, with exact numbers.
#include "water/waterSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <utility>

namespace vellmar {
namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

using CellValues = std::map<std::pair<int, int>, std::int32_t>; // [row, column] -> value

std::unique_ptr<WaterSurface> makeWater()
{
    return std::make_unique<WaterSurface>(2, WithoutGraphics{});
}

template <typename Field>
CellValues nonZeroCells(const Field& field)
{
    CellValues cells;
    for (int r = 0; r < fieldSize; ++r)
        for (int c = 0; c < fieldSize; ++c)
            if (field[r][c] != 0)
                cells[{r, c}] = field[r][c];
    return cells;
}

bool atRest(const WaterSurface& water)
{
    return nonZeroCells(water.heightA).empty() && nonZeroCells(water.heightB).empty()
        && nonZeroCells(water.smoothHeight).empty();
}

// ---- Where a disturbance lands ---------------------------------------------------------------

struct PokeCase {
    float position;
    int cell;
};

// 0.5 is the centre cell 26, one unit spans 50 cells, and indices outside 0..50 wrap with period 50.
const PokeCase pokeCases[] = {
    {0.5f, 26},  {0.49f, 26}, {0.51f, 26}, {0.25f, 14}, {0.75f, 38},   {0.0f, 1},
    {1.0f, 1},   {-0.25f, 39}, {1.5f, 26}, {-0.03f, 0}, {1e9f, 1},     {-1e9f, 1},
};

TEST(Poke, RowPositionChoosesTheRow)
{
    for (const auto& test : pokeCases) {
        SCOPED_TRACE(test.position);
        auto water = makeWater();
        water->poke(test.position, 0.5f, 77);
        EXPECT_EQ(nonZeroCells(*water->olderHeight), (CellValues{{{test.cell, 26}, -77}}));
        EXPECT_TRUE(nonZeroCells(*water->newerHeight).empty());
    }
}

TEST(Poke, ColumnPositionChoosesTheColumn)
{
    for (const auto& test : pokeCases) {
        SCOPED_TRACE(test.position);
        auto water = makeWater();
        water->poke(0.5f, test.position, 77);
        EXPECT_EQ(nonZeroCells(*water->olderHeight), (CellValues{{{26, test.cell}, -77}}));
    }
}

TEST(Poke, PositionThatIsNoNumberChangesNothing)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const float strange[] = {std::numeric_limits<float>::quiet_NaN(), infinity, -infinity};
    for (const float position : strange) {
        SCOPED_TRACE(position);
        auto water = makeWater();
        water->poke(position, 0.5f, 77);
        water->poke(0.5f, position, 77);
        water->poke(position, position, 77);
        EXPECT_TRUE(atRest(*water));
    }
}

TEST(Poke, SubtractsFromTheOlderFieldAndAccumulates)
{
    auto water = makeWater();
    water->step(); // the older field is now heightB
    ASSERT_EQ(water->olderHeight, &water->heightB);
    water->poke(0.5f, 0.5f, 5);
    water->poke(0.5f, 0.5f, -2);
    EXPECT_EQ(nonZeroCells(water->heightB), (CellValues{{{26, 26}, -3}}));
    EXPECT_TRUE(nonZeroCells(water->heightA).empty());
}

// Every interior cell is reached by its own position, as a row and as a column: 0.5 + the offset
// from cell 26 over 50 would fall on a truncation edge and land a cell short below the centre.
TEST(Poke, PositionForACellLandsOnIt)
{
    for (int cell = 1; cell <= 50; ++cell) {
        SCOPED_TRACE(cell);
        auto water = makeWater();
        water->poke(pokePositionFor(cell), pokePositionFor(51 - cell), 77);
        EXPECT_EQ(nonZeroCells(*water->olderHeight), (CellValues{{{cell, 51 - cell}, -77}}));
    }
}

TEST(PokeOrbit, SourcesHitTheirCells)
{
    struct Case {
        float offset, rowRate, columnRate;
        std::int32_t depth;
        std::int32_t phase;
        int row, column;
    };
    const Case cases[] = {
        {0.0f, 2.0f, 4.0f, 128, 0, 50, 26},     // 26 + 25 = 51, clamped to 50
        {400.0f, 5.0f, 3.0f, 64, 0, 13, 5},
        {800.0f, 3.0f, 2.0f, 84, 0, 15, 48},
        {1000.0f, 4.0f, 3.0f, 100, 0, 40, 46},
        {0.0f, 2.0f, 4.0f, 128, 512, 1, 26},    // half way round: 25 x cos(just under pi) = -25
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << test.offset << " phase " << test.phase);
        auto water = makeWater();
        water->phase = test.phase;
        water->pokeOrbit(test.offset, test.rowRate, test.columnRate, test.depth);
        EXPECT_EQ(nonZeroCells(*water->olderHeight), (CellValues{{{test.row, test.column}, -test.depth}}));
    }
}

// ---- The step --------------------------------------------------------------------------------

TEST(Step, PhaseRunsThroughTheEvenValuesAndWraps)
{
    auto water = makeWater();
    ASSERT_EQ(water->phase, 0);
    for (int i = 1; i <= 512; ++i) {
        water->step();
        ASSERT_EQ(water->phase, (2 * i) % 1024) << "after step " << i;
    }
    EXPECT_EQ(water->phase, 0);
}

TEST(Step, WaterAtRestStaysAtRest)
{
    auto water = makeWater();
    for (int i = 0; i < 10; ++i)
        water->step();
    EXPECT_TRUE(atRest(*water));
    EXPECT_EQ(water->phase, 20);
}

TEST(Step, PokeSpreadsOverTwoSteps)
{
    auto water = makeWater();
    water->poke(0.5f, 0.5f, 128);

    water->step();
    // 0 - (0 - 128) = 128, damped by 128 >> 4.
    EXPECT_EQ(water->newerHeight, &water->heightA);
    EXPECT_EQ(nonZeroCells(*water->newerHeight), (CellValues{{{26, 26}, 120}}));
    EXPECT_TRUE(nonZeroCells(*water->olderHeight).empty());
    EXPECT_TRUE(nonZeroCells(water->smoothHeight).empty()) << "the picture trails by one step";

    water->step();
    // 120 >> 1 = 60 at the four neighbours, damped to 57; the centre falls back to 0.
    EXPECT_EQ(nonZeroCells(*water->newerHeight),
              (CellValues{{{25, 26}, 57}, {{27, 26}, 57}, {{26, 25}, 57}, {{26, 27}, 57}}));
    // The first pass turns the 120 into 45 at [26][26], 30 at [25][26] and [26][25] and 15 at
    // [25][25]; three more passes spread that toward row and column 0.
    const CellValues smoothed{
        {{23, 23}, 1}, {{23, 24}, 4},  {{23, 25}, 5},  {{23, 26}, 2},
        {{24, 23}, 4}, {{24, 24}, 11}, {{24, 25}, 13}, {{24, 26}, 6},
        {{25, 23}, 5}, {{25, 24}, 13}, {{25, 25}, 15}, {{25, 26}, 6},
        {{26, 23}, 2}, {{26, 24}, 6},  {{26, 25}, 6},  {{26, 26}, 2},
    };
    EXPECT_EQ(nonZeroCells(water->smoothHeight), smoothed);
}

TEST(Step, DampingTakesOneSixteenthRoundedDown)
{
    struct Case {
        std::int32_t undamped, damped;
    };
    const Case cases[] = {
        {0, 0},    {1, 1},     {15, 15},   {16, 15},   {17, 16},   {32, 30},
        {-1, 0},   {-15, -14}, {-16, -15}, {-17, -15}, {-32, -30},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.undamped);
        auto water = makeWater();
        // With the newer field at rest the new value is minus the older one.
        (*water->olderHeight)[20][20] = -test.undamped;
        water->step();
        EXPECT_EQ((*water->newerHeight)[20][20], test.damped);
    }
}

TEST(Step, NeighbourSumHalvesByFloorAndWraps)
{
    struct Case {
        std::int32_t above, below, left, right, older, expected;
    };
    const Case cases[] = {
        {-3, 0, 0, 0, -10, 8},                           // -3 >> 1 = -2, not -1: -2 + 10
        {3, 0, 0, 0, -10, 11},                           // 1 + 10
        {-1, 0, 0, 0, -10, 9},                           // -1 >> 1 = -1
        {1, 2, 3, 4, -10, 15},                           // all four neighbours count
        {int32Max, int32Max, 0, 0, -100, 93},            // the sum wraps to -2: -1 + 100 = 99, damped
        {int32Max, int32Max, int32Max, int32Max, 0, -1}, // wraps to -4: -2, damped
        {0, 0, 0, 0, int32Min, -2013265920},             // 0 - INT32_MIN wraps to INT32_MIN, damped
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.above << " " << test.below << " " << test.left << " "
                                          << test.right << " older " << test.older);
        auto water = makeWater();
        auto& newer = *water->newerHeight;
        newer[19][20] = test.above;
        newer[21][20] = test.below;
        newer[20][19] = test.left;
        newer[20][21] = test.right;
        (*water->olderHeight)[20][20] = test.older;
        water->step();
        EXPECT_EQ((*water->newerHeight)[20][20], test.expected);
    }
}

TEST(Step, PokeWrapsAroundTheInt32Range)
{
    auto water = makeWater();
    (*water->olderHeight)[26][26] = int32Min;
    water->poke(0.5f, 0.5f, 1);
    EXPECT_EQ((*water->olderHeight)[26][26], int32Max);
    water->poke(0.5f, 0.5f, -1);
    EXPECT_EQ((*water->olderHeight)[26][26], int32Min);
    water->pokeOrbit(0.0f, 2.0f, 4.0f, int32Min); // 0 - INT32_MIN
    EXPECT_EQ((*water->olderHeight)[50][26], int32Min);
}

// Drives the water with the four travelling sources and a poke on cell [1][1] that changes
// every frame, so the border copies have something to copy.
void driveFrame(WaterSurface& water, int frame)
{
    water.poke(0.0f, 0.0f, 100 + 13 * frame);
    water.pokeOrbit(0.0f, 2.0f, 4.0f, 128);
    water.pokeOrbit(400.0f, 5.0f, 3.0f, 64);
    water.pokeOrbit(800.0f, 3.0f, 2.0f, 84);
    water.pokeOrbit(1000.0f, 4.0f, 3.0f, 100);
    water.step();
}

TEST(Step, BorderRepeatsRowAndColumnOne)
{
    auto water = makeWater();
    std::int32_t cornerSource[3] = {0, 0, 0}; // [1][1] of the latest field, two steps ago first
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        driveFrame(*water, frame);
        const auto& latest = *water->newerHeight;
        ASSERT_NE(latest[1][1], 0);
        for (int c = 0; c < fieldSize; ++c)
            EXPECT_EQ(latest[0][c], latest[1][c]) << "column " << c;
        for (int c = 1; c <= 50; ++c)
            EXPECT_EQ(latest[51][c], latest[1][c]) << "column " << c;
        for (int r = 0; r <= 50; ++r) {
            EXPECT_EQ(latest[r][0], latest[r][1]) << "row " << r;
            EXPECT_EQ(latest[r][51], latest[r][1]) << "row " << r;
        }
        // Row 51 is copied before the columns: its corners get what row 1 held in columns 0 and
        // 51 before this step, which the step two back had copied from [1][1].
        EXPECT_EQ(latest[51][0], cornerSource[0]);
        EXPECT_EQ(latest[51][51], cornerSource[0]);
        cornerSource[0] = cornerSource[1];
        cornerSource[1] = latest[1][1];

        for (int i = 0; i < fieldSize; ++i) {
            EXPECT_EQ(water->smoothHeight[0][i], 0);
            EXPECT_EQ(water->smoothHeight[51][i], 0);
            EXPECT_EQ(water->smoothHeight[i][0], 0);
            EXPECT_EQ(water->smoothHeight[i][51], 0);
        }
    }
    EXPECT_FALSE(nonZeroCells(water->smoothHeight).empty());
}

TEST(Step, PokeOnTheTopRowOrLeftColumnIsOverwritten)
{
    auto plain = makeWater();
    auto poked = makeWater();
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        poked->poke(-0.03f, 0.5f, 1000); // row 0
        poked->poke(0.5f, -0.03f, 1000); // column 0
        poked->poke(-0.03f, -0.03f, 1000);
        driveFrame(*plain, frame);
        driveFrame(*poked, frame);
        EXPECT_EQ(std::memcmp(plain->heightA, poked->heightA, sizeof plain->heightA), 0);
        EXPECT_EQ(std::memcmp(plain->heightB, poked->heightB, sizeof plain->heightB), 0);
        EXPECT_EQ(std::memcmp(plain->smoothHeight, poked->smoothHeight, sizeof plain->smoothHeight), 0);
    }
}

TEST(Step, SmoothingWrapsAndKeepsTheLow16Bits)
{
    auto water = makeWater();
    // Read by the smoothing after the exchange: 3 x 10^9 leaves the 32-bit range, and the
    // first-pass results (22848, -19840, 3008) already need their low 16 bits only.
    (*water->newerHeight)[50][50] = 1'000'000'000;
    water->step();
    const std::int16_t expected[5][5] = {
        {44, 229, 303, -108, -310},
        {229, 1013, 969, -958, -1348},
        {303, 969, -39, -2469, -1881},
        {-108, -958, -2469, -2399, -729},
        {-310, -1348, -1881, -729, 158},
    };
    CellValues expectedCells;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            expectedCells[{46 + r, 46 + c}] = expected[r][c];
    EXPECT_EQ(nonZeroCells(water->smoothHeight), expectedCells);
}

} // namespace
} // namespace vellmar
