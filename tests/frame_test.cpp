// One frame of the water: where and how deep the pointer pokes in front and back view, that every
// frame runs the travelling sources and exactly one simulation step, and that a frame of several
// steps is as many frames of one, its spin included (on a GL context).
#include "frame/frame.h"
#include "frame/view.h"
#include "support/glFixture.h"
#include "support/steppedWater.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using vellmar::FrameState;
using vellmar::Finger;
using vellmar::fieldSize;
using vellmar::WaterSurface;
using vellmar::support::advanceWaterSteps;
using vellmar::support::dragging;
using vellmar::support::sameWater;
using vellmar::support::stillWater;

struct Difference {
    int cells = 0; // cells of both fields that differ
    int row = -1;  // the last one found, in the newer field
    int column = -1;
    std::int64_t amount = 0;
};

Difference compareFields(const WaterSurface& poked, const WaterSurface& twin)
{
    Difference d;
    for (int r = 0; r < fieldSize; ++r) {
        for (int c = 0; c < fieldSize; ++c) {
            if ((*poked.olderHeight)[r][c] != (*twin.olderHeight)[r][c])
                ++d.cells;
            const std::int64_t change = std::int64_t((*poked.newerHeight)[r][c]) - (*twin.newerHeight)[r][c];
            if (change != 0) {
                ++d.cells;
                d.row = r;
                d.column = c;
                d.amount = change;
            }
        }
    }
    return d;
}

// The pointer at 71 % of the width and 23 % of the height. In front view it lands on cell
// (36, 40); seen from behind the horizontal position is mirrored and wraps round to row 16.
// The step that follows the poke keeps 15/16 of its depth: 128 shows as 120, 512 as 480.
TEST(Frame, PointerPokeDependsOnTheViewSide)
{
    constexpr int frontRow = 36;
    constexpr int backRow = 16;
    constexpr int pokedColumn = 40;
    constexpr int frontRise = 128 - 128 / 16;
    constexpr int backRise = 512 - 512 / 16;
    struct Case {
        float rotationAngle;
        int row;
        int rise;
    };
    const Case cases[] = {
        {0.0f, frontRow, frontRise},    {90.0f, frontRow, frontRise},   {90.9f, frontRow, frontRise},
        {91.0f, backRow, backRise},     {180.0f, backRow, backRise},    {269.0f, backRow, backRise},
        {269.9f, backRow, backRise},    {270.0f, frontRow, frontRise},  {-100.0f, backRow, backRise},
        {-90.5f, frontRow, frontRise},  {450.0f, frontRow, frontRise},  {451.0f, backRow, backRise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotationAngle " << c.rotationAngle);
        auto poked = stillWater();
        auto twin = stillWater();
        FrameState state;
        state.rotationAngle = c.rotationAngle;
        state.pokeX = -0.71f;
        state.pokeY = 0.23f;
        // A few frames first, so the poke lands on moving water, not on a flat field.
        for (int frame = 0; frame < 5; ++frame) {
            vellmar::advanceWater(*poked, state);
            vellmar::advanceWater(*twin, state);
        }

        state.leftDrag = 1;
        vellmar::advanceWater(*poked, state);
        state.leftDrag = 0;
        vellmar::advanceWater(*twin, state);

        const Difference d = compareFields(*poked, *twin);
        EXPECT_EQ(d.cells, 1);
        EXPECT_EQ(d.row, c.row);
        EXPECT_EQ(d.column, pokedColumn);
        EXPECT_EQ(d.amount, c.rise);
    }
}

TEST(Frame, LeftDragKeepsPokingEveryFrame)
{
    auto poked = stillWater();
    auto twin = stillWater();
    FrameState state;
    state.pokeX = -0.71f;
    state.pokeY = 0.23f;
    state.leftDrag = 1;
    vellmar::advanceWater(*poked, state);
    vellmar::advanceWater(*poked, state);
    state.leftDrag = 0;
    vellmar::advanceWater(*twin, state);
    vellmar::advanceWater(*twin, state);
    // The first poke has spread to the neighbours; the second sits on the same cell.
    EXPECT_GT(compareFields(*poked, *twin).cells, 1);
    EXPECT_NE((*poked->newerHeight)[36][40], (*twin->newerHeight)[36][40]);
}

// A finger pokes where and as deep as a left drag at the same place does, in front and from
// behind, frame after frame; a second finger pokes a second place, whatever the order.
TEST(Frame, EveryFingerPokesAsALeftDragDoes)
{
    const Finger here = {-0.71f, 0.23f};
    const Finger there = {-0.25f, 0.75f};
    struct Case {
        const char* what;
        std::vector<Finger> fingers;
        std::vector<Finger> asDragged; // the same pokes: one as the left drag, the rest as fingers
    };
    const Case cases[] = {
        {"one finger", {here}, {here}},
        {"two fingers", {here, there}, {here, there}},
        {"two fingers the other way round", {there, here}, {here, there}},
    };
    for (const float rotationAngle : {0.0f, 180.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << rotationAngle << " degrees");
            FrameState touched;
            touched.rotationAngle = rotationAngle;
            touched.fingerCount = int(c.fingers.size());
            std::copy(c.fingers.begin(), c.fingers.end(), touched.fingers);
            FrameState dragged;
            dragged.rotationAngle = rotationAngle;
            dragged.leftDrag = 1;
            dragged.pokeX = c.asDragged[0].pokeX;
            dragged.pokeY = c.asDragged[0].pokeY;
            dragged.fingerCount = int(c.asDragged.size()) - 1;
            std::copy(c.asDragged.begin() + 1, c.asDragged.end(), dragged.fingers);

            auto byFingers = stillWater();
            auto byDrag = stillWater();
            auto untouched = stillWater();
            vellmar::advanceWater(*byFingers, touched);
            vellmar::advanceWater(*byDrag, dragged);
            FrameState still;
            vellmar::advanceWater(*untouched, still);
            EXPECT_EQ(compareFields(*byFingers, *untouched).cells, int(c.asDragged.size())) << "one cell a poke";
            for (int frame = 0; frame < 5; ++frame) {
                vellmar::advanceWater(*byFingers, touched);
                vellmar::advanceWater(*byDrag, dragged);
            }
            EXPECT_EQ(compareFields(*byFingers, *byDrag).cells, 0);
        }
    }
}

TEST(Frame, EveryFrameRunsTheSourcesAndOneStep)
{
    for (const int leftDrag : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "leftDrag " << leftDrag);
        auto surface = stillWater();
        FrameState state;
        state.leftDrag = leftDrag;
        state.pokeX = -0.71f;
        state.pokeY = 0.23f;

        vellmar::advanceWater(*surface, state);
        EXPECT_EQ(surface->phase, 2);
        // From still water, one step turns each poke into a single raised cell, kept at 15/16 of
        // its depth: the four sources (128, 64, 84, 100) and the pointer (128) when it drags.
        int raised = 0;
        int at120 = 0, at60 = 0, at79 = 0, at94 = 0;
        for (int r = 0; r < fieldSize; ++r) {
            for (int c = 0; c < fieldSize; ++c) {
                const std::int32_t h = (*surface->newerHeight)[r][c];
                raised += h != 0;
                at120 += h == 120;
                at60 += h == 60;
                at79 += h == 79;
                at94 += h == 94;
                EXPECT_EQ((*surface->olderHeight)[r][c], 0);
            }
        }
        EXPECT_EQ(raised, 4 + leftDrag);
        EXPECT_EQ(at120, 1 + leftDrag);
        EXPECT_EQ(at60, 1);
        EXPECT_EQ(at79, 1);
        EXPECT_EQ(at94, 1);

        vellmar::advanceWater(*surface, state);
        EXPECT_EQ(surface->phase, 4);
    }
}

TEST(Frame, TheMeshFollowsTheWater)
{
    auto surface = stillWater();
    FrameState state;
    // The smoothed copy trails the field by one step, so the mesh moves from the second frame on.
    vellmar::advanceWater(*surface, state);
    vellmar::advanceWater(*surface, state);
    int raisedVertices = 0;
    for (int r = 0; r < vellmar::meshArraySize; ++r)
        for (int c = 0; c < vellmar::meshArraySize; ++c)
            raisedVertices += surface->position[r][c][2] > 0.0f;
    EXPECT_GT(raisedVertices, 0);
}

// A frame of N steps is N frames of one step: the pokes go with every step.
TEST(SteppedFrame, EqualsAsManyFramesOfOneStep)
{
    for (int steps = 0; steps <= vellmar::maxStepsPerFrame; ++steps) {
        SCOPED_TRACE(testing::Message() << steps << " steps");
        auto stepped = stillWater();
        auto single = stillWater();
        FrameState state = dragging();
        // A few frames first, so the mesh stands on moving water.
        for (int frame = 0; frame < 5; ++frame) {
            vellmar::advanceWater(*stepped, state);
            vellmar::advanceWater(*single, state);
        }
        advanceWaterSteps(*stepped, state, steps);
        for (int i = 0; i < steps; ++i)
            vellmar::advanceWater(*single, state);
        EXPECT_TRUE(sameWater(*stepped, *single));
    }
}

class SteppedFrameOnGl : public vellmar::support::GlTest {};

// The spin turns once a step too, before the step's pokes: a drag just short of the back view
// goes over to it within the frame, exactly where single frames go over. The model-view matrix
// is the same product of the same rotations.
TEST_F(SteppedFrameOnGl, TheSpinGoesWithEveryStep)
{
    constexpr int steps = 3;
    const auto run = [](bool oneFrame, float matrix[16]) {
        auto surface = stillWater();
        FrameState state = dragging();
        vellmar::reshapeView(state, surfaceWidth, surfaceHeight);
        state.rotationAngle = 89.0f;
        state.rotationStep = 1.0f;
        if (oneFrame) {
            advanceWaterSteps(*surface, state, steps);
        } else {
            for (int i = 0; i < steps; ++i) {
                vellmar::spinView(state);
                vellmar::advanceWater(*surface, state);
            }
        }
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
        return std::make_pair(std::move(surface), state.rotationAngle);
    };
    float steppedMatrix[16];
    float singleMatrix[16];
    const auto [stepped, steppedAngle] = run(true, steppedMatrix);
    const auto [single, singleAngle] = run(false, singleMatrix);
    EXPECT_EQ(steppedAngle, 92.0f);
    EXPECT_EQ(steppedAngle, singleAngle);
    EXPECT_EQ(std::memcmp(steppedMatrix, singleMatrix, sizeof steppedMatrix), 0);
    EXPECT_TRUE(sameWater(*stepped, *single));

    // The same frame without the spin pokes from the front throughout: the water differs.
    auto unturned = stillWater();
    FrameState state = dragging();
    state.rotationAngle = 89.0f;
    advanceWaterSteps(*unturned, state, steps);
    EXPECT_FALSE(sameWater(*unturned, *stepped));
}

} // namespace
