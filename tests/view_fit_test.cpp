// The cover view: its names, the circle the spin keeps over the box and inside what every mesh
// draws, the GL matrices that put each place of the water under the box pixel the pointer rules
// find for it, a poke's bump showing under the pointer, and a drawn box with no background left.
#include "frame/frame.h"
#include "frame/view.h"
#include "frame/viewFit.h"
#include "mesh/meshGrid.h"
#include "render/surfaceDrawing.h"
#include "support/glFixture.h"
#include "water/waterSurface.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using vellmar::FrameState;
using vellmar::PoolPoint;
using vellmar::ViewFit;
using vellmar::WaterSurface;

struct BoxSize {
    int width;
    int height;
};

// Wide, tall, square, a band, and a side of 0 (taken as one pixel).
const BoxSize boxSizes[] = {{4000, 400}, {400, 1200}, {256, 256}, {1920, 1080}, {300, 0}};

TEST(ViewFit, TakesDemoAndCoverOnly)
{
    struct Case {
        const char* text;
        bool taken;
        ViewFit fit;
    };
    const Case cases[] = {
        {"demo", true, ViewFit::demo}, {"cover", true, ViewFit::cover}, {"Cover", false, ViewFit::demo},
        {" cover", false, ViewFit::demo}, {"", false, ViewFit::demo},   {"contain", false, ViewFit::demo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ViewFit fit = ViewFit::demo;
        std::string error;
        EXPECT_EQ(vellmar::parseViewFit(c.text, fit, error), c.taken);
        EXPECT_EQ(fit, c.fit);
        if (!c.taken) {
            EXPECT_EQ(error, std::string("expected demo or cover, got '") + c.text + "'");
        }
    }
}

double fromCentre(const PoolPoint& point)
{
    return std::hypot(point.row - vellmar::coverCentreRow, point.column - vellmar::coverCentreColumn);
}

// The box's corners lie on the circle at every angle, so the turned pool always covers the box;
// its centre is the circle's.
TEST(ViewFit, TheBoxsCornersStayOnTheCircleAtEveryAngle)
{
    for (const BoxSize& size : boxSizes) {
        for (int degrees = -360; degrees <= 360; degrees += 5) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " at " << degrees << " degrees");
            for (const std::array<float, 2> corner : {std::array{0.0f, 0.0f}, std::array{1.0f, 0.0f},
                                                      std::array{0.0f, 1.0f}, std::array{1.0f, 1.0f}})
                EXPECT_NEAR(fromCentre(vellmar::coverPointAt(size.width, size.height, float(degrees), corner[0],
                                                             corner[1])),
                            vellmar::coverRadius, 1e-9);
            EXPECT_NEAR(fromCentre(vellmar::coverPointAt(size.width, size.height, float(degrees), 0.5f, 0.5f)), 0.0,
                        1e-9);
        }
    }
}

// 4000 x 400: the diagonal, 4019.95 pixels, spans 46 cells; the box shows 45.8 by 4.6 of them.
TEST(ViewFit, CellsAreSquareAndTheDiagonalSpansTheCircle)
{
    EXPECT_NEAR(vellmar::coverPixelsPerCell(4000, 400), 87.390, 0.001);
    EXPECT_EQ(vellmar::coverPixelsPerCell(400, 4000), vellmar::coverPixelsPerCell(4000, 400));
    EXPECT_EQ(vellmar::coverPixelsPerCell(300, 0), vellmar::coverPixelsPerCell(300, 1));
    // Unturned, a step across the box is a step along the rows alone, and one up along the columns.
    const PoolPoint left = vellmar::coverPointAt(4000, 400, 0.0f, 0.25f, 0.5f);
    const PoolPoint right = vellmar::coverPointAt(4000, 400, 0.0f, 0.75f, 0.5f);
    const PoolPoint top = vellmar::coverPointAt(4000, 400, 0.0f, 0.5f, 0.0f);
    EXPECT_NEAR(right.row - left.row, 2000.0 / vellmar::coverPixelsPerCell(4000, 400), 1e-9);
    EXPECT_EQ(right.column, left.column);
    EXPECT_NEAR(top.column - vellmar::coverCentreColumn, 200.0 / vellmar::coverPixelsPerCell(4000, 400), 1e-9);
    // Turned clockwise by 90 degrees, the water's rows run down the box.
    const PoolPoint turned = vellmar::coverPointAt(4000, 400, 90.0f, 0.5f, 0.0f);
    EXPECT_NEAR(turned.row - vellmar::coverCentreRow, -200.0 / vellmar::coverPixelsPerCell(4000, 400), 1e-9);
}

// The circle in shown cells: a vertex of grid index i shows cell i + 1; the dense grid's vertex
// 2i shows cell i + 1 as well. Every level's strips reach past the circle on every side.
TEST(ViewFit, TheCircleLiesInsideWhatEveryMeshLevelDraws)
{
    struct Level {
        bool dense;
        bool sparse;
    };
    for (const Level level : {Level{false, false}, Level{true, false}, Level{true, true}}) {
        SCOPED_TRACE(testing::Message() << "dense " << level.dense << ", sparse " << level.sparse);
        const double perCell = level.dense ? 2.0 : 1.0;
        const double firstRow = 0.0 / perCell + 1.0;
        const double lastRow = vellmar::stripLast(level.dense) / perCell + 1.0;
        const double firstColumn = vellmar::stripStride(level.sparse) / perCell + 1.0;
        EXPECT_LE(firstRow, vellmar::coverCentreRow - vellmar::coverRadius);
        EXPECT_GE(lastRow, vellmar::coverCentreRow + vellmar::coverRadius);
        EXPECT_LE(firstColumn, vellmar::coverCentreColumn - vellmar::coverRadius);
        EXPECT_GE(lastRow, vellmar::coverCentreColumn + vellmar::coverRadius); // columns end where rows do
    }
}

TEST(ViewFit, PokeCellsStayInTheInterior)
{
    struct Case {
        double shown;
        int cell;
    };
    // The nearest cell to the shown one and a half further on, for the smoothing's lean.
    const Case cases[] = {{24.0, 26}, {23.99, 25}, {24.99, 26}, {0.0, 2}, {-1.0, 1}, {-1.5, 1}, {-1e300, 1},
                          {48.4, 50}, {49.0, 50}, {1e300, 50}, {std::nan(""), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(vellmar::pokeCellShownAt(c.shown), c.cell);
    }
}

// ---- On GL --------------------------------------------------------------------------------

using vellmar::support::GlTest;

class CoverViewTest : public GlTest {};

// The state of a cover view of the given size, turned by degrees through the spin.
FrameState coverState(const BoxSize& size, float degrees)
{
    FrameState state;
    state.viewFit = ViewFit::cover;
    vellmar::reshapeView(state, size.width, size.height);
    state.rotationStep = degrees;
    vellmar::spinView(state);
    state.rotationStep = 0.0f;
    return state;
}

// Where the GL's matrices put a place of the water, in box pixels from the top-left corner.
std::array<double, 2> boxPixelOf(const PoolPoint& point, int height)
{
    std::array<double, 16> modelView{};
    std::array<double, 16> projection{};
    std::array<GLint, 4> viewport{};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const double x = (point.row - (vellmar::gridOriginIndex + 1)) * vellmar::gridStepX;
    const double y = (point.column - (vellmar::gridOriginIndex + 1)) * vellmar::gridStepY;
    double window[3] = {};
    EXPECT_EQ(gluProject(x, y, 0.0, modelView.data(), projection.data(), viewport.data(), &window[0], &window[1],
                         &window[2]),
              GL_TRUE);
    return {window[0], double(height > 0 ? height : 1) - window[1]};
}

// A box of height 0 has no pixel to show anything in: it is left out.
TEST_F(CoverViewTest, TheMatricesShowEachPlaceUnderItsBoxPixel)
{
    for (const BoxSize& size : boxSizes) {
        if (size.height == 0)
            continue;
        for (const float degrees : {0.0f, 1.0f, 37.0f, 90.0f, 180.0f, -135.0f, 300.0f}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " at " << degrees << " degrees");
            const FrameState state = coverState(size, degrees);
            EXPECT_EQ(state.rotationAngle, degrees);
            const double w = size.width;
            const double h = size.height;
            for (const std::array<float, 2> at : {std::array{0.0f, 0.0f}, std::array{0.3f, 0.8f},
                                                  std::array{0.5f, 0.5f}, std::array{1.0f, 1.0f}}) {
                const PoolPoint under = vellmar::coverPointAt(size.width, size.height, degrees, at[0], at[1]);
                const std::array<double, 2> pixel = boxPixelOf(under, size.height);
                EXPECT_NEAR(pixel[0], at[0] * w, 0.02);
                EXPECT_NEAR(pixel[1], at[1] * h, 0.02);
            }
        }
    }
}

TEST_F(CoverViewTest, ResetAndReshapeReturnToTheUnturnedViewAndTheSpinTurnsItAgain)
{
    FrameState state = coverState({640, 480}, 50.0f);
    vellmar::resetView(state);
    EXPECT_EQ(state.rotationAngle, 0.0f);
    const PoolPoint unturned = vellmar::coverPointAt(640, 480, 0.0f, 0.2f, 0.1f);
    std::array<double, 2> pixel = boxPixelOf(unturned, 480);
    EXPECT_NEAR(pixel[0], 128.0, 0.02);
    EXPECT_NEAR(pixel[1], 48.0, 0.02);

    state.rotationStep = 2.5f;
    for (int i = 0; i < 8; ++i)
        vellmar::spinView(state);
    EXPECT_EQ(state.rotationAngle, 20.0f);
    pixel = boxPixelOf(vellmar::coverPointAt(640, 480, 20.0f, 0.2f, 0.1f), 480);
    EXPECT_NEAR(pixel[0], 128.0, 0.02);
    EXPECT_NEAR(pixel[1], 48.0, 0.02);

    vellmar::reshapeView(state, 300, 900);
    EXPECT_EQ(state.rotationAngle, 0.0f);
    EXPECT_EQ(state.rotationStep, 2.5f) << "the spin goes on";
    pixel = boxPixelOf(vellmar::coverPointAt(300, 900, 0.0f, 0.9f, 0.4f), 900);
    EXPECT_NEAR(pixel[0], 270.0, 0.02);
    EXPECT_NEAR(pixel[1], 360.0, 0.02);
}

// A poke of one frame, and the frame after it that shows its bump (the picture trails the water
// by a step): the bump's middle, its rise over a twin without the poke weighing each shown cell,
// lies under the pointer within a cell, wherever the pointer and however the water is turned;
// and it is the front view's depth from every side.
TEST_F(CoverViewTest, APokesBumpShowsUnderThePointer)
{
    struct Case {
        BoxSize size;
        float degrees;
        int x;
        int y;
    };
    const Case cases[] = {
        {{4000, 400}, 0.0f, 2000, 200}, {{4000, 400}, 0.0f, 150, 30},   {{4000, 400}, 0.0f, 3900, 380},
        {{4000, 400}, 180.0f, 700, 100}, {{400, 1200}, 0.0f, 50, 1100}, {{400, 1200}, 90.0f, 320, 200},
        {{800, 600}, -45.0f, 100, 500},  {{800, 600}, 225.0f, 640, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << " at " << c.degrees
                                        << " degrees, pointer at " << c.x << "," << c.y);
        FrameState state = coverState(c.size, c.degrees);
        auto poked = std::make_unique<WaterSurface>(2, vellmar::WithoutGraphics{});
        auto twin = std::make_unique<WaterSurface>(2, vellmar::WithoutGraphics{});
        state.pokeX = -float(c.x) / float(c.size.width);
        state.pokeY = float(c.y) / float(c.size.height);
        state.leftDrag = 1;
        vellmar::advanceWater(*poked, state);
        state.leftDrag = 0;
        vellmar::advanceWater(*twin, state);
        int rise = 0;
        for (int r = 0; r < vellmar::fieldSize; ++r)
            for (int k = 0; k < vellmar::fieldSize; ++k)
                rise = std::max(rise, (*poked->newerHeight)[r][k] - (*twin->newerHeight)[r][k]);
        EXPECT_EQ(rise, 128 - 128 / 16) << "the front view's depth";

        vellmar::advanceWater(*poked, state);
        vellmar::advanceWater(*twin, state);
        double weight = 0.0;
        PoolPoint middle;
        for (int r = 1; r <= 50; ++r) {
            for (int k = 1; k <= 50; ++k) {
                const int difference = std::max(0, poked->smoothHeight[r][k] - twin->smoothHeight[r][k]);
                weight += difference;
                middle.row += difference * r;
                middle.column += difference * k;
            }
        }
        ASSERT_GT(weight, 0.0);
        middle = {middle.row / weight, middle.column / weight};
        const std::array<double, 2> pixel = boxPixelOf(middle, c.size.height);
        const double cell = vellmar::coverPixelsPerCell(c.size.width, c.size.height);
        EXPECT_LE(std::hypot(pixel[0] - c.x, pixel[1] - c.y), cell) << "cells of " << cell << " pixels";
    }
}

// Counts the viewport's pixels left at the clear colour, black, after drawing disturbed water
// untextured (white).
int backgroundPixels(FrameState& state, WaterSurface& surface, const BoxSize& size)
{
    for (int frame = 0; frame < 3; ++frame)
        vellmar::advanceWater(surface, state);
    vellmar::drawWater(surface);
    std::vector<std::uint8_t> rgba(std::size_t(size.width) * std::size_t(size.height) * 4);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int black = 0;
    for (std::size_t p = 0; p < rgba.size(); p += 4)
        black += rgba[p] == 0 && rgba[p + 1] == 0 && rgba[p + 2] == 0;
    return black;
}

// A wide and a tall box inside the context, every mesh level, the water turned a full circle:
// the cover view leaves no pixel of background, where the demo's view leaves most of a wide box.
TEST_F(CoverViewTest, TheWaterCoversTheWholeBoxAtEveryAngle)
{
    glEnable(GL_DEPTH_TEST);
    for (const BoxSize size : {BoxSize{256, 40}, BoxSize{48, 256}}) {
        for (const int level : {0, 1, 2}) {
            auto surface = std::make_unique<WaterSurface>(level, vellmar::WithoutGraphics{});
            surface->multitexture = 0;
            FrameState demo;
            vellmar::reshapeView(demo, size.width, size.height);
            const int demoBackground = backgroundPixels(demo, *surface, size);
            if (size.width > size.height) {
                EXPECT_GT(demoBackground, size.width * size.height / 2) << "the demo's view of a wide box";
            }
            for (int degrees = 0; degrees < 360; degrees += 15) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << ", level " << level << ", "
                                                << degrees << " degrees");
                FrameState state = coverState(size, float(degrees));
                EXPECT_EQ(backgroundPixels(state, *surface, size), 0);
            }
        }
    }
}

} // namespace
