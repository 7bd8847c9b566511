// The vertex grid without GL: its fixed positions and texture coordinates at both detail levels,
// and the per-frame heights, slopes, normals and texture coordinates from smoothHeight.
#include "mesh/meshGrid.h"
#include "water/waterSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace vellmar {
namespace {

// The level picks the mesh size. Level 1 gives one vertex per simulation cell, 50 x 50. Level 2
// puts a vertex between each two neighbours, 99 x 99, and keeps an extra guard row and column at
// index 99. Level 0 computes the same arrays as level 2, which the last test in this file holds it
// to.
constexpr int coarseLevel = 1;
constexpr int denseLevel = 2;
constexpr int sparseLevel = 0;

// The mesh arrays are members of the object itself, so it lives on the heap rather than on the
// test's stack. The WithoutGraphics constructor fits here because these tests never create a GL
// context. Each call returns a fresh object, so no test sees heights left by another.
std::unique_ptr<WaterSurface> makeWater(int level)
{
    return std::make_unique<WaterSurface>(level, WithoutGraphics{});
}

using EntryTest = std::function<bool(int row, int column)>;

// Fails with the first entry selected by `where` that has a component other than 0.
template <std::size_t N>
void expectZeroWhere(const float (&array)[meshArraySize][meshArraySize][N], const char* name, const EntryTest& where,
                     std::size_t firstComponent = 0, std::size_t componentCount = N)
{
    // The scan covers the full array, including entries the current detail level does not use, so
    // a write past the mesh edge is noticed too.
    for (int r = 0; r < meshArraySize; ++r)
        for (int c = 0; c < meshArraySize; ++c)
            for (std::size_t k = firstComponent; k < firstComponent + componentCount; ++k)
                if (where(r, c) && array[r][c][k] != 0.0f) {
                    // The failure is recorded without aborting the test, and the return limits it
                    // to one report per array instead of thousands.
                    ADD_FAILURE() << name << "[" << r << "][" << c << "][" << k << "] = " << array[r][c][k];
                    return;
                }
}

const EntryTest everywhere = [](int, int) { return true; };

// Selects what lies outside the top left count x count square: with 50, entry (49, 49) is not
// selected but (50, 0) and (0, 50) are. The count is captured by value because the returned
// function outlives this call. A count equal to meshArraySize selects nothing, and the check then
// passes trivially.
EntryTest outsideFirst(int count)
{
    return [count](int r, int c) { return r >= count || c >= count; };
}

// Keeps the simulation's field filled with positive heights that differ from cell to cell.
void fillSmoothHeight(WaterSurface& water)
{
    // Only cells 1 to 50 are filled, since row and column 0 and 51 are a border that the mesh does
    // not read. The values run from 1 to 300: cell (1, 1) gets 1 + 48 % 300 = 49, cell (1, 2) gets
    // 60. Being positive, none is clamped to 0, which would hide a wrong index.
    for (int r = 1; r <= 50; ++r)
        for (int c = 1; c <= 50; ++c)
            water.smoothHeight[r][c] = std::int16_t(1 + (r * 37 + c * 11) % 300);
}

// ---- initMesh --------------------------------------------------------------------------------

TEST(InitMesh, CoarseGridPositionsAndTextureCoordinates)
{
    auto water = makeWater(coarseLevel);
    const auto& position = water->position;
    // The origin sits on vertex 23, not in the middle, so there are 23 steps before it and 26
    // after. With a step of 4 / 26 in x, vertex 0 is at -23 * 4 / 26 = -3.5384617 and vertex 49 at
    // 26 * 4 / 26 = 4. In y the same counts give -3.0666668 and 3.466667.
    EXPECT_EQ(position[0][0][0], -3.5384617f);
    EXPECT_EQ(position[0][0][1], -3.0666668f);
    EXPECT_EQ(position[23][23][0], 0.0f);
    EXPECT_EQ(position[23][23][1], 0.0f);
    EXPECT_EQ(position[24][24][0], gridStepX);
    EXPECT_EQ(position[24][24][1], gridStepY);
    EXPECT_EQ(position[49][49][0], 4.0f);
    EXPECT_EQ(position[49][49][1], 3.466667f);
    EXPECT_EQ(water->baseUV[0][0][0], 0.0f);
    EXPECT_EQ(water->baseUV[0][0][1], 0.0f);
    // Texture coordinates divide the index by 49, the number of intervals and not of vertices, so
    // the last vertex lands exactly on 1.
    EXPECT_EQ(water->baseUV[49][49][0], 1.0f);
    EXPECT_EQ(water->baseUV[49][49][1], 1.0f);

    // x and s follow the row alone, y and t the column alone.
    for (int r = 0; r < coarseVertices; ++r) {
        for (int c = 0; c < coarseVertices; ++c) {
            ASSERT_EQ(position[r][c][0], position[r][0][0]) << r << ", " << c;
            ASSERT_EQ(position[r][c][1], position[0][c][1]) << r << ", " << c;
            ASSERT_EQ(water->baseUV[r][c][0], water->baseUV[r][0][0]) << r << ", " << c;
            ASSERT_EQ(water->baseUV[r][c][1], water->baseUV[0][c][1]) << r << ", " << c;
        }
    }
}

TEST(InitMesh, DenseGridPositionsAndTextureCoordinates)
{
    auto water = makeWater(denseLevel);
    const auto& position = water->position;
    // Coarse vertex i becomes dense vertex 2 * i, so the origin moves from 23 to 46 and the last
    // vertex from 49 to 98.
    EXPECT_EQ(position[46][46][0], 0.0f);
    EXPECT_EQ(position[46][46][1], 0.0f);
    EXPECT_EQ(position[98][98][0], 4.0f);
    EXPECT_EQ(position[98][98][1], 3.466667f);
    // Row 1 is an in-between row: halfway from -3.5384617 in row 0 to -3.3846154 in row 2. The
    // whole row is checked because x must not depend on the column, whether that column is a
    // simulation column or an in-between one.
    for (int c = 0; c < denseVertices; ++c)
        EXPECT_EQ(position[1][c][0], -3.4615386f) << "column " << c;
    // Half of a coarse interval: 0.5 / 49, or 1 / 98.
    EXPECT_EQ(water->baseUV[1][1][0], 0.010204081f);
    EXPECT_EQ(water->baseUV[1][1][1], 0.010204081f);
    EXPECT_EQ(water->baseUV[98][98][0], 1.0f);
    EXPECT_EQ(water->baseUV[98][98][1], 1.0f);

    // In-between rows and columns lie halfway between their neighbours.
    for (int r = 0; r < denseVertices; ++r) {
        for (int c = 0; c < denseVertices; ++c) {
            for (int k = 0; k < 2; ++k) {
                // An odd row is the mean of the rows on both sides at every column, odd columns
                // included. The second branch is left with odd columns on even rows. Index 98 is
                // even, so r + 1 and c + 1 stay inside the mesh. Vertices with both indices even
                // are simulation vertices and are compared with the coarse grid in the next test.
                if (r % 2 == 1) {
                    ASSERT_EQ(position[r][c][k], (position[r - 1][c][k] + position[r + 1][c][k]) * 0.5f);
                    ASSERT_EQ(water->baseUV[r][c][k], (water->baseUV[r - 1][c][k] + water->baseUV[r + 1][c][k]) * 0.5f);
                } else if (c % 2 == 1) {
                    ASSERT_EQ(position[r][c][k], (position[r][c - 1][k] + position[r][c + 1][k]) * 0.5f);
                    ASSERT_EQ(water->baseUV[r][c][k], (water->baseUV[r][c - 1][k] + water->baseUV[r][c + 1][k]) * 0.5f);
                }
            }
        }
    }
}

TEST(InitMesh, DenseSimulationVerticesEqualTheCoarseOnes)
{
    auto coarse = makeWater(coarseLevel);
    auto dense = makeWater(denseLevel);
    for (int i = 0; i < coarseVertices; ++i) {
        for (int j = 0; j < coarseVertices; ++j) {
            for (int k = 0; k < 2; ++k) {
                // Equality is exact, so the dense grid has to arrive at the very same floats for
                // shared vertices, not merely close ones.
                ASSERT_EQ(dense->position[2 * i][2 * j][k], coarse->position[i][j][k]) << i << ", " << j;
                ASSERT_EQ(dense->baseUV[2 * i][2 * j][k], coarse->baseUV[i][j][k]) << i << ", " << j;
            }
        }
    }
}

// Looks at the object right after construction, before any updateMesh, so what is nonzero here is
// what initialisation alone stores.
TEST(InitMesh, WritesNothingElse)
{
    struct Case {
        int level;
        int meshed; // rows and columns of position and baseUV
        int modelled; // rows and columns whose slope and sum z are stored
    };
    // At the dense levels the slope model reaches one row and column further than the positions,
    // 100 against 99, because the guard at index 99 has slopes but no position or texture
    // coordinate of its own.
    for (const Case test : {Case{coarseLevel, 50, 50}, Case{denseLevel, 99, 100}, Case{sparseLevel, 99, 100}}) {
        SCOPED_TRACE(test.level);
        auto water = makeWater(test.level);
        expectZeroWhere(water->position, "position", outsideFirst(test.meshed), 0, 2);
        // The third component is the height, which stays 0 until the first update, inside the mesh
        // as well.
        expectZeroWhere(water->position, "position", everywhere, 2, 1);
        expectZeroWhere(water->baseUV, "baseUV", outsideFirst(test.meshed));
        expectZeroWhere(water->normal, "normal", everywhere);
        expectZeroWhere(water->refractUV, "refractUV", everywhere);
        expectZeroWhere(water->envUV, "envUV", everywhere);
        expectZeroWhere(water->delta, "delta", everywhere, 0, 2);
        expectZeroWhere(water->normalSum, "normalSum", everywhere, 0, 2);
        expectZeroWhere(water->delta, "delta", outsideFirst(test.modelled), 2, 1);
        expectZeroWhere(water->normalSum, "normalSum", outsideFirst(test.modelled), 2, 1);

        // The z of the slope model: 0.01 per slope, 0.04 for an inner sum of four.
        const int last = test.modelled - 1;
        for (int r = 0; r <= last; ++r) {
            for (int c = 0; c <= last; ++c) {
                // Only a vertex with neighbours on all four sides sums four slopes. On the coarse
                // grid (1, 1) stores 4 * 0.01 = 0.04, while (0, 5) and (49, 5) store 0.01. At the
                // dense levels the outermost row is the guard, so row 98 counts as inside.
                const bool inside = r > 0 && r < last && c > 0 && c < last;
                ASSERT_EQ(water->delta[r][c][2], 0.01f) << r << ", " << c;
                ASSERT_EQ(water->normalSum[r][c][2], inside ? 0.04f : 0.01f) << r << ", " << c;
            }
        }
    }
}

// ---- updateMesh ------------------------------------------------------------------------------

TEST(UpdateMesh, StillWaterIsFlatWithVerticalNormals)
{
    struct Case {
        int level;
        int last; // the last row and column the slope stages cover
    };
    for (const Case test : {Case{coarseLevel, 49}, Case{denseLevel, 99}, Case{sparseLevel, 99}}) {
        SCOPED_TRACE(test.level);
        auto water = makeWater(test.level);
        // The heights have not been touched since construction, so this is an update of a field at
        // rest.
        water->updateMesh();
        for (int r = 0; r <= test.last; ++r) {
            for (int c = 0; c <= test.last; ++c) {
                SCOPED_TRACE(testing::Message() << r << ", " << c);
                ASSERT_EQ(water->position[r][c][2], 0.0f);
                ASSERT_EQ(water->delta[r][c][0], 0.0f);
                ASSERT_EQ(water->delta[r][c][1], 0.0f);
                ASSERT_EQ(water->normalSum[r][c][0], 0.0f);
                ASSERT_EQ(water->normalSum[r][c][1], 0.0f);
                ASSERT_EQ(water->normal[r][c][0], 0.0f);
                ASSERT_EQ(water->normal[r][c][1], 0.0f);
                // The z comes out of a normalisation, 0.04 / sqrt(0.04 * 0.04), and may be off by
                // a rounding step, unlike the zeros above it.
                ASSERT_FLOAT_EQ(water->normal[r][c][2], 1.0f);
                // With a level normal nothing is added to the base coordinate. In the guard row
                // and column baseUV is 0, so refractUV has to be 0 there too.
                ASSERT_EQ(water->refractUV[r][c][0], water->baseUV[r][c][0]);
                ASSERT_EQ(water->refractUV[r][c][1], water->baseUV[r][c][1]);
                // The environment coordinate is centred on 0.5 and moves away from it with the x
                // and y of the normal.
                ASSERT_EQ(water->envUV[r][c][0], 0.5f);
                ASSERT_EQ(water->envUV[r][c][1], 0.5f);
            }
        }
        // The update may write up to and including test.last, which takes in the guard at the
        // dense levels; beyond it even the z components stay 0.
        const EntryTest outsideMesh = outsideFirst(test.last + 1);
        expectZeroWhere(water->normal, "normal", outsideMesh);
        expectZeroWhere(water->envUV, "envUV", outsideMesh);
        expectZeroWhere(water->refractUV, "refractUV", outsideMesh);
        expectZeroWhere(water->delta, "delta", outsideMesh);
    }
}

TEST(UpdateMesh, HeightIsScaledAndNeverBelowZero)
{
    struct Case {
        std::int16_t smooth;
        float height;
    };
    // The height is smoothHeight times 0.01, so 100 becomes 1 and the largest 16-bit value about
    // 327.67. A negative value becomes 0, down to the smallest one.
    const Case cases[] = {
        {-1, 0.0f}, {-32768, 0.0f}, {0, 0.0f}, {100, 1.0f}, {32767, 327.66998f},
    };
    for (const int level : {coarseLevel, denseLevel}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", smoothHeight " << test.smooth);
            auto water = makeWater(level);
            // The field has a border cell in front, so cell (1, 1) feeds vertex (0, 0). That
            // vertex is a simulation vertex at both levels, so no averaging is involved.
            water->smoothHeight[1][1] = test.smooth;
            water->updateMesh();
            EXPECT_EQ(water->position[0][0][2], test.height);
        }
    }
}

TEST(UpdateMesh, TroughReadsAsFlatWater)
{
    for (const int level : {coarseLevel, denseLevel}) {
        SCOPED_TRACE(level);
        auto water = makeWater(level);
        // Every cell gets its own depth from -1 to -500. If slopes were taken from the raw field
        // instead of the clamped heights, these differences would show up in delta.
        for (int r = 1; r <= 50; ++r)
            for (int c = 1; c <= 50; ++c)
                water->smoothHeight[r][c] = std::int16_t(-1 - (r * 7 + c) % 500);
        water->updateMesh();
        expectZeroWhere(water->position, "position", everywhere, 2, 1);
        expectZeroWhere(water->delta, "delta", everywhere, 0, 2);
        expectZeroWhere(water->normal, "normal", everywhere, 0, 2);
    }
}

TEST(UpdateMesh, OneRaisedCell)
{
    auto water = makeWater(coarseLevel);
    // Cell (26, 26) raises vertex (25, 25) to 100 * 0.01 = 1 and leaves its neighbours at 0.
    water->smoothHeight[26][26] = 100;
    water->updateMesh();

    for (int r = 0; r < coarseVertices; ++r)
        for (int c = 0; c < coarseVertices; ++c)
            ASSERT_EQ(water->position[r][c][2], r == 25 && c == 25 ? 1.0f : 0.0f) << r << ", " << c;

    struct Slope {
        int row, column;
        float x, y;
    };
    // A slope is 0.1 times the height here minus the height one row on for x, or one column on for
    // y. The raised vertex therefore has 0.1 in both. The vertex one row before it looks up at it
    // and gets x = 0.1 * (0 - 1) = -0.1, and the one a column before gets the same in y.
    const Slope slopes[] = {{25, 25, 0.1f, 0.1f}, {24, 25, -0.1f, 0.0f}, {25, 24, 0.0f, -0.1f}};
    for (int r = 0; r < coarseVertices; ++r) {
        for (int c = 0; c < coarseVertices; ++c) {
            float x = 0.0f;
            float y = 0.0f;
            for (const auto& slope : slopes)
                if (slope.row == r && slope.column == c) {
                    x = slope.x;
                    y = slope.y;
                }
            ASSERT_EQ(water->delta[r][c][0], x) << r << ", " << c;
            ASSERT_EQ(water->delta[r][c][1], y) << r << ", " << c;
        }
    }

    // The raised vertex's sum takes the two slopes that lead up to it, not its own.
    EXPECT_FLOAT_EQ(water->normal[25][25][0], -0.68041384f);
    // The sum is (-0.1, -0.1, 0.04), from vertices (24, 25) and (25, 24). Its length is about
    // 0.14697, which gives -0.6804 for x and y and 0.2722 for z.
    EXPECT_FLOAT_EQ(water->normal[25][25][1], -0.68041384f);
    EXPECT_FLOAT_EQ(water->normal[25][25][2], 0.2721655f);
    // Each of these four has the raised vertex among its neighbours and takes over its slope (0.1,
    // 0.1), so all four normals are equal, even for the two vertices whose own slope is 0.
    const int neighbours[][2] = {{24, 25}, {26, 25}, {25, 24}, {25, 26}};
    for (const auto& n : neighbours) {
        SCOPED_TRACE(testing::Message() << n[0] << ", " << n[1]);
        EXPECT_FLOAT_EQ(water->normal[n[0]][n[1]][0], 0.68041384f);
        EXPECT_FLOAT_EQ(water->normal[n[0]][n[1]][1], 0.68041384f);
        EXPECT_FLOAT_EQ(water->normal[n[0]][n[1]][2], 0.2721655f);
    }
    EXPECT_EQ(water->baseUV[25][25][0], 0.5102041f);
    // Here envUV works out as 0.5 + 0.45 * normal: 0.5 - 0.45 * 0.6804 = 0.1938. Below, refractUV
    // is baseUV + 0.05 * normal: 0.5102 - 0.0340 = 0.4762.
    EXPECT_FLOAT_EQ(water->envUV[25][25][0], 0.19381379f);
    EXPECT_FLOAT_EQ(water->envUV[25][25][1], 0.19381379f);
    EXPECT_FLOAT_EQ(water->refractUV[25][25][0], 0.47618338f);
    EXPECT_FLOAT_EQ(water->refractUV[25][25][1], 0.47618338f);
    // Far from the cell the water is flat.
    EXPECT_EQ(water->normal[10][40][0], 0.0f);
    EXPECT_EQ(water->envUV[10][40][0], 0.5f);
}

TEST(UpdateMesh, UniformSlopeAlongTheRows)
{
    auto water = makeWater(coarseLevel);
    // Row 1 holds 490 and row 50 holds 0, so nothing is clamped. Heights fall by 0.1 per row,
    // which makes every slope 0.1 * 0.1 = 0.01.
    for (int r = 1; r <= 50; ++r)
        for (int c = 1; c <= 50; ++c)
            water->smoothHeight[r][c] = std::int16_t(10 * (50 - r));
    water->updateMesh();

    // An inner vertex sums four slopes of 0.01 against z 0.04: 45 degrees. A border vertex holds
    // one slope against the same z: (1, 0, 4) / sqrt(17).
    const float inner = 1.0f / std::sqrt(2.0f);
    // The normal of a border vertex uses z 0.04 although initMesh stores 0.01 in its sum, hence
    // about 0.2425 and 0.9701 here. With the stored z the border would lean at 45 degrees like the
    // inside.
    const float borderX = 1.0f / std::sqrt(17.0f);
    const float borderZ = 4.0f / std::sqrt(17.0f);
    constexpr float tolerance = 1e-5f;
    for (int r = 0; r < coarseVertices; ++r) {
        for (int c = 0; c < coarseVertices; ++c) {
            SCOPED_TRACE(testing::Message() << r << ", " << c);
            // The last row has no row after it and still shows 0.01: it repeats the slope of the
            // row before instead of falling to 0.
            ASSERT_NEAR(water->delta[r][c][0], 0.01f, 1e-7f);
            ASSERT_EQ(water->delta[r][c][1], 0.0f);
            const bool border = r == 0 || r == 49 || c == 0 || c == 49;
            ASSERT_NEAR(water->normal[r][c][0], border ? borderX : inner, tolerance);
            ASSERT_EQ(water->normal[r][c][1], 0.0f);
            ASSERT_NEAR(water->normal[r][c][2], border ? borderZ : inner, tolerance);
        }
    }
}

TEST(UpdateMesh, DenseHeightsAreMeansAndTheGuardIsStillWater)
{
    auto water = makeWater(denseLevel);
    fillSmoothHeight(*water);
    water->updateMesh();
    const auto& position = water->position;

    // In-between row 1 is the mean at every column, in-between columns included. The loop may run
    // over the guard column and past it because the heights there are 0 in all three rows.
    for (int c = 0; c < meshArraySize; ++c)
        ASSERT_EQ(position[1][c][2], (position[0][c][2] + position[2][c][2]) * 0.5f) << "column " << c;
    // Vertex (1, 1) lies amid four simulation vertices. The cells hold 49, 60, 86 and 97, so the
    // height is 292 * 0.01 / 4 = 0.73.
    const float fourCells = (water->smoothHeight[1][1] + water->smoothHeight[1][2] + water->smoothHeight[2][1]
                             + water->smoothHeight[2][2]) * 0.01f / 4.0f;
    EXPECT_FLOAT_EQ(position[1][1][2], fourCells);

    for (int i = 0; i < meshArraySize; ++i) {
        ASSERT_EQ(position[99][i][2], 0.0f) << "guard row, column " << i;
        ASSERT_EQ(position[i][99][2], 0.0f) << "guard column, row " << i;
    }
    // The last real vertex comes from cell (50, 50), which holds 1, so its height is 0.01. Without
    // this check a mesh whose edge had also been zeroed would pass the guard tests above.
    ASSERT_GT(position[98][98][2], 0.0f);
}

TEST(UpdateMesh, DenseGuardSlopes)
{
    auto water = makeWater(denseLevel);
    fillSmoothHeight(*water);
    water->updateMesh();
    const auto& delta = water->delta;

    // The guard has nothing beyond it to slope towards, so it repeats the slope of row or column
    // 98. The loop includes index 99, where both rules meet at the corner.
    for (int i = 0; i < meshArraySize; ++i) {
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(delta[99][i][k], delta[98][i][k]) << "column " << i;
            ASSERT_EQ(delta[i][99][k], delta[i][98][k]) << "row " << i;
        }
    }
    EXPECT_EQ(delta[99][99][0], delta[98][98][0]);
    EXPECT_EQ(delta[99][99][1], delta[98][98][1]);
    // Slopes of the last row and column run down to the guard's height 0.
    for (int i = 0; i < denseVertices; ++i) {
        // The difference is height minus 0, so the slope is simply a tenth of the edge height.
        // Only x in the last row and y in the last column look at the guard.
        ASSERT_EQ(delta[98][i][0], 0.1f * water->position[98][i][2]) << "column " << i;
        ASSERT_EQ(delta[i][98][1], 0.1f * water->position[i][98][2]) << "row " << i;
    }
}

// Every array that updateMesh writes, as raw bytes, to compare two updates exactly.
std::vector<unsigned char> meshBytes(const WaterSurface& water)
{
    std::vector<unsigned char> bytes;
    auto append = [&bytes](const auto& array) {
        // The generic lambda takes the array by reference, so sizeof gives the size of the whole
        // array and not that of a pointer. Unused entries are compared as well.
        const auto* begin = reinterpret_cast<const unsigned char*>(&array);
        bytes.insert(bytes.end(), begin, begin + sizeof array);
    };
    append(water.position);
    append(water.delta);
    append(water.normalSum);
    append(water.normal);
    append(water.refractUV);
    append(water.envUV);
    return bytes;
}

TEST(UpdateMesh, SmoothHeightBorderNeverReachesTheMesh)
{
    for (const int level : {coarseLevel, denseLevel}) {
        SCOPED_TRACE(level);
        auto water = makeWater(level);
        fillSmoothHeight(*water);
        water->updateMesh();
        const auto before = meshBytes(*water);
        // The second update runs on the same object with cells 1 to 50 unchanged. Equal bytes show
        // that the border is ignored and also that an update carries nothing over from the one
        // before.
        for (int i = 0; i < fieldSize; ++i) {
            water->smoothHeight[0][i] = 12345;
            water->smoothHeight[51][i] = 23456;
            water->smoothHeight[i][0] = 3456;
            water->smoothHeight[i][51] = 4567;
        }
        water->updateMesh();
        // Comparing inside EXPECT_TRUE keeps a failure from printing the raw bytes.
        EXPECT_TRUE(meshBytes(*water) == before);
    }
}

TEST(UpdateMesh, SparseDrawingStillComputesTheWholeDenseMesh)
{
    auto dense = makeWater(denseLevel);
    auto sparse = makeWater(sparseLevel);
    fillSmoothHeight(*dense);
    fillSmoothHeight(*sparse);
    dense->updateMesh();
    sparse->updateMesh();
    // Level 0 differs from level 2 in no array that updateMesh writes, so a change to the dense
    // computation has to hold for both.
    EXPECT_TRUE(meshBytes(*sparse) == meshBytes(*dense));
}

} // namespace
} // namespace vellmar
