// The mouse rules as changes of the program state, and the view they drive: projection and
// model-view matrices after a reshape, a spin and a reset, read back from a real GL context.
#include "frame/pointer.h"
#include "frame/view.h"
#include "support/glFixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

using vellmar::FrameState;

// ---- Mouse rules --------------------------------------------------------------------------

struct Event {
    // One struct serves all three kinds so that a case can list its events in order. A passive
    // event uses neither x nor y.
    enum Kind { button, move, passive } kind;
    int x = 0; // the button for a button event
    int y = 0;
};

// Stands for a release as well, because applyMouseButton is told the button but not whether it
// went down or up.
Event press(int button) { return {Event::button, button}; }
Event moveTo(int x, int y) { return {Event::move, x, y}; }
Event passiveMove() { return {Event::passive}; }

void apply(FrameState& state, const Event& event)
{
    // The events go through the same functions that change the state in the program, so a case
    // tests how they work in sequence and not just one by one.
    switch (event.kind) {
    case Event::button: vellmar::applyMouseButton(state, event.x); break;
    case Event::move: vellmar::applyMotion(state, event.x, event.y); break;
    case Event::passive: vellmar::applyPassiveMotion(state); break;
    }
}

// The pointer fields, before (from a few fixed settings) and after a sequence of events.
struct Pointer {
    // 0 is left, 1 middle and 2 right; -1 means that no button is known to be down.
    int mouseButton;
    int leftDrag;
    // The poke is a fraction of the window with x negated. In 800 x 600, the pointer at (200, 150)
    // gives -200 / 800 = -0.25 and 150 / 600 = 0.25.
    float pokeX;
    float pokeY;
    // Degrees per idle step: 1 after a move to the right, -1 after a move to the left, 0 when not
    // spinning.
    float rotationStep;
    // Updated by right drags alone. Left drags, button events and passive motion leave it, so the
    // next right drag compares with where the last one ended.
    int lastMouseX;
};

constexpr int middleButton = 1;

TEST(PointerRules, EventSequencesChangeTheState)
{
    struct Case {
        const char* what;
        Pointer before;
        std::vector<Event> events;
        Pointer after;
    };
    const Pointer still = {-1, 0, 0.0f, 0.0f, 0.0f, 0};
    // Two cases show what a remembered x does. At the start it is 0, so a first move to x = 0
    // counts as no movement. After a drag to 300 the passive move clears the step but not the 300,
    // so the next drag's move to 200 turns left, with step -1. Ending a left drag keeps the poke
    // at its last position.
    const Case cases[] = {
        {"right drag to the left", {2, 0, 0.0f, 0.0f, 0.0f, 100}, {moveTo(50, 7)}, {2, 0, 0.0f, 0.0f, -1.0f, 50}},
        {"right drag to the right", {2, 0, 0.0f, 0.0f, 0.0f, 100}, {moveTo(150, 7)}, {2, 0, 0.0f, 0.0f, 1.0f, 150}},
        {"right drag turning back", {2, 0, 0.0f, 0.0f, 0.0f, 100}, {moveTo(150, 7), moveTo(140, 7)},
         {2, 0, 0.0f, 0.0f, -1.0f, 140}},
        {"equal x keeps the step", {2, 0, 0.0f, 0.0f, -1.0f, 100}, {moveTo(100, 300)}, {2, 0, 0.0f, 0.0f, -1.0f, 100}},
        {"vertical movement keeps the step", {2, 0, 0.0f, 0.0f, 0.0f, 100}, {moveTo(120, 0), moveTo(120, 50), moveTo(120, 500)},
         {2, 0, 0.0f, 0.0f, 1.0f, 120}},
        {"first right drag at start compares with 0", still, {press(2), moveTo(0, 40)}, {2, 0, 0.0f, 0.0f, 0.0f, 0}},
        {"first right drag compares with the previous drag's x", {2, 0, 0.0f, 0.0f, 1.0f, 0},
         {moveTo(300, 0), passiveMove(), press(2), moveTo(200, 0)}, {2, 0, 0.0f, 0.0f, -1.0f, 200}},
        {"right drag ends a left drag and keeps the poke", {0, 1, -0.5f, 0.25f, 0.0f, 10},
         {press(2), moveTo(20, 0)}, {2, 0, -0.5f, 0.25f, 1.0f, 20}},
        {"left drag", still, {press(0), moveTo(200, 150)}, {0, 1, -0.25f, 0.25f, 0.0f, 0}},
        {"left drag leaves the spin alone", {2, 0, 0.0f, 0.0f, -1.0f, 77}, {press(0), moveTo(400, 600)},
         {0, 1, -0.5f, 1.0f, -1.0f, 77}},
        {"left release keeps the drag", still, {press(0), moveTo(200, 150), press(0)}, {0, 1, -0.25f, 0.25f, 0.0f, 0}},
        {"middle button ends the left drag", still, {press(0), moveTo(200, 150), press(middleButton), moveTo(0, 0)},
         {middleButton, 0, -0.25f, 0.25f, 0.0f, 0}},
        {"unknown button ends the left drag", {7, 1, -0.1f, 0.1f, 0.0f, 0}, {moveTo(3, 3)}, {7, 0, -0.1f, 0.1f, 0.0f, 0}},
        {"passive motion ends every drag", {2, 1, -0.5f, 0.5f, 1.0f, 33}, {passiveMove()}, {-1, 0, -0.5f, 0.5f, 0.0f, 33}},
        {"right press and release during a left drag make a spin",
         still, {press(0), moveTo(200, 150), press(2), press(2), moveTo(250, 150)}, {2, 0, -0.25f, 0.25f, 1.0f, 250}},
        {"motion with no button reported ends the left drag", {-1, 1, -0.25f, 0.25f, 0.0f, 0}, {moveTo(9, 9)},
         {-1, 0, -0.25f, 0.25f, 0.0f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameState state;
        // With this size the fractions in the table come out as simple numbers. It has to be set
        // before the events, since a left drag divides by it.
        state.windowWidth = 800;
        state.windowHeight = 600;
        state.mouseButton = c.before.mouseButton;
        state.leftDrag = c.before.leftDrag;
        state.pokeX = c.before.pokeX;
        state.pokeY = c.before.pokeY;
        state.rotationStep = c.before.rotationStep;
        state.lastMouseX = c.before.lastMouseX;
        // The events are applied in order, and only the state after the last one is compared.
        for (const Event& event : c.events)
            apply(state, event);
        EXPECT_EQ(state.mouseButton, c.after.mouseButton);
        EXPECT_EQ(state.leftDrag, c.after.leftDrag);
        EXPECT_FLOAT_EQ(state.pokeX, c.after.pokeX);
        EXPECT_FLOAT_EQ(state.pokeY, c.after.pokeY);
        EXPECT_EQ(state.rotationStep, c.after.rotationStep);
        EXPECT_EQ(state.lastMouseX, c.after.lastMouseX);
        EXPECT_EQ(state.rotationAngle, 0.0f); // only the idle handler and the reset change the angle
    }
}

// A plain division by the window size would give NaN for 0 / 0 and infinity for 5 / 0. The two
// pointer positions reach both cases, and the three sizes try each dimension alone and both
// together.
TEST(PointerRules, LeftDragInAWindowOfSizeZeroStaysFinite)
{
    for (const std::array<int, 2> size : {std::array{0, 0}, std::array{0, 600}, std::array{800, 0}}) {
        for (const std::array<int, 2> at : {std::array{0, 0}, std::array{5, 7}}) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " at " << at[0] << "," << at[1]);
            FrameState state;
            state.windowWidth = size[0];
            state.windowHeight = size[1];
            vellmar::applyMouseButton(state, vellmar::leftButton);
            vellmar::applyMotion(state, at[0], at[1]);
            // The drag itself still starts; the zero size affects only how the position is scaled.
            EXPECT_EQ(state.leftDrag, 1);
            EXPECT_TRUE(std::isfinite(state.pokeX));
            EXPECT_TRUE(std::isfinite(state.pokeY));
        }
    }
}

// ---- Fingers ------------------------------------------------------------------------------

TEST(PointerRules, FingersTakeTheLeftDragsPositionsAndAtMostTenCount)
{
    using vellmar::FingerPosition;
    // Twelve positions, two more than are kept. Finger i lies at a tenth of the width and a
    // twelfth of the height times i, so a swapped or shifted finger shows.
    std::vector<FingerPosition> positions;
    for (int i = 0; i < 12; ++i)
        positions.push_back({80 * i, 50 * i});
    struct Case {
        int count;
        int kept;
    };
    // The count is limited at both ends: 12 keeps the first 10 and -1 keeps none.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{10, 10}, Case{12, 10}, Case{-1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.count << " fingers");
        FrameState state;
        state.windowWidth = 800;
        state.windowHeight = 600;
        state.fingerCount = 3; // from an earlier touch: the new list replaces it
        vellmar::applyFingers(state, positions.data(), c.count);
        // Fatal on a mismatch, because the loop below would otherwise compare entries that this
        // call never filled.
        ASSERT_EQ(state.fingerCount, c.kept);
        for (int i = 0; i < c.kept; ++i) {
            // The expected poke comes from a real left drag to the same point, so fingers and
            // mouse cannot drift apart. The results must be equal to the last bit.
            FrameState dragged;
            dragged.windowWidth = 800;
            dragged.windowHeight = 600;
            vellmar::applyMouseButton(dragged, vellmar::leftButton);
            vellmar::applyMotion(dragged, positions[i].x, positions[i].y);
            EXPECT_EQ(state.fingers[i].pokeX, dragged.pokeX) << "finger " << i;
            EXPECT_EQ(state.fingers[i].pokeY, dragged.pokeY) << "finger " << i;
        }
        EXPECT_EQ(state.leftDrag, 0) << "fingers leave the mouse's drag alone";
        EXPECT_EQ(state.mouseButton, -1);
    }
}

// ---- View -------------------------------------------------------------------------------

using vellmar::support::GlTest;

// Every test on a fresh offscreen context.
class ViewTest : public GlTest {};
using Matrix = std::array<float, 16>; // column-major, as the GL returns it

// Takes the name of the matrix query, such as GL_MODELVIEW_MATRIX, not the matrix mode. The GL
// writes 16 floats, exactly the size of the array.
Matrix matrixOf(GLenum which)
{
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

// gluPerspective(60, aspect, 1, 30), written out.
Matrix expectedProjection(double aspect)
{
    // The cotangent of half the 60 degree angle, about 1.732. For an aspect of 4 / 3, element 0 is
    // 1.732 / 1.333 = 1.299. With near 1 and far 30 the depth terms are (30 + 1) / (1 - 30) and 2
    // * 30 * 1 / (1 - 30).
    const double f = 1.0 / std::tan(30.0 * std::numbers::pi / 180.0);
    Matrix m{};
    m[0] = float(f / aspect);
    m[5] = float(f);
    m[10] = float(31.0 / -29.0);
    m[11] = -1.0f;
    m[14] = float(60.0 / -29.0);
    return m;
}

// The initial translation followed by a rotation of the given degrees about y.
Matrix expectedModelView(double degrees)
{
    // Elements 12 to 14 are the translation in column-major order. The rotation is multiplied on
    // after it, so they are the same at every angle and the scene turns in place. At 30 degrees
    // elements 0 and 10 are 0.866, element 2 is -0.5 and element 8 is 0.5.
    const double a = degrees * std::numbers::pi / 180.0;
    Matrix m{};
    m[0] = float(std::cos(a));
    m[2] = float(-std::sin(a));
    m[5] = 1.0f;
    m[8] = float(std::sin(a));
    m[10] = float(std::cos(a));
    m[12] = -0.15f;
    m[13] = -0.25f;
    m[14] = -5.5f;
    m[15] = 1.0f;
    return m;
}

// Failures are not fatal here, so a wrong matrix is reported with all of its wrong elements.
void expectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

std::array<GLint, 4> viewport()
{
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

TEST_F(ViewTest, ReshapeSetsViewportProjectionAndInitialView)
{
    FrameState state;
    // The state and the matrix begin already turned by 37 degrees. A reshape that multiplied onto
    // the old matrix instead of starting from identity would leave that turn in the result.
    state.rotationAngle = 37.0f;
    state.rotationStep = 1.0f;
    glMatrixMode(GL_MODELVIEW);
    glRotatef(37.0f, 0.0f, 1.0f, 0.0f);

    vellmar::reshapeView(state, 800, 600);

    EXPECT_EQ(state.windowWidth, 800);
    EXPECT_EQ(state.windowHeight, 600);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 800, 600}));
    expectMatrixNear(matrixOf(GL_PROJECTION_MATRIX), expectedProjection(800.0 / 600.0), 1e-5f);
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(0.0), 1e-6f);
    EXPECT_EQ(state.rotationAngle, 0.0f);
    // Only the angle goes back to 0. The step stays, so a running spin continues after the window
    // changes size.
    EXPECT_EQ(state.rotationStep, 1.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW); // the spin rotates whatever matrix is current
}

TEST_F(ViewTest, SpinsAccumulateInTheModelViewAndTheAngleMirrorsThem)
{
    FrameState state;
    vellmar::reshapeView(state, 640, 480);

    // Thirty steps of one degree, and later 45 steps back, reach 30 and -15. The angle is exact
    // because small whole numbers add without rounding in a float. The matrix is multiplied at
    // every step and gathers rounding error, hence the wider tolerance.
    state.rotationStep = 1.0f;
    for (int i = 0; i < 30; ++i)
        vellmar::spinView(state);
    EXPECT_EQ(state.rotationAngle, 30.0f);
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(30.0), 1e-4f);

    state.rotationStep = -1.0f;
    for (int i = 0; i < 45; ++i)
        vellmar::spinView(state);
    EXPECT_EQ(state.rotationAngle, -15.0f);
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(-15.0), 1e-4f);

    // No step, no change: not to the angle and not to the matrix.
    const Matrix before = matrixOf(GL_MODELVIEW_MATRIX);
    state.rotationStep = 0.0f;
    vellmar::spinView(state);
    EXPECT_EQ(state.rotationAngle, -15.0f);
    // Compared exactly: even a rotation by 0 degrees has to leave every element as it was.
    EXPECT_EQ(matrixOf(GL_MODELVIEW_MATRIX), before);
}

TEST_F(ViewTest, ResetDuringASpinReturnsToTheInitialViewAndKeepsTheStep)
{
    FrameState state;
    vellmar::reshapeView(state, 640, 480);
    state.rotationStep = 1.0f;
    for (int i = 0; i < 20; ++i)
        vellmar::spinView(state);

    // Resets the matrix and the angle together; if only one were reset, the angle would no longer
    // describe the view.
    vellmar::resetView(state);
    EXPECT_EQ(state.rotationAngle, 0.0f);
    EXPECT_EQ(state.rotationStep, 1.0f);
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(0.0), 1e-6f);

    vellmar::spinView(state); // the spin carries on from the initial view
    EXPECT_EQ(state.rotationAngle, 1.0f);
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(1.0), 1e-6f);
}

TEST_F(ViewTest, ReshapeToHeightZeroGivesAFiniteProjection)
{
    FrameState state;
    // The aspect 300 / 0 would be infinite and spoil the projection. The height is still stored as
    // 0, so code that divides by windowHeight later must handle that itself.
    vellmar::reshapeView(state, 300, 0);
    EXPECT_EQ(state.windowWidth, 300);
    EXPECT_EQ(state.windowHeight, 0);
    for (float element : matrixOf(GL_PROJECTION_MATRIX))
        EXPECT_TRUE(std::isfinite(element));
    // A zero height must not make any of the GL calls fail either.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ViewTest, FullscreenOnlyBoardsAlwaysGet640By480)
{
    // Larger, equal, oddly shaped and empty requests are all replaced by the same size.
    for (const std::array<int, 2> size : {std::array{1920, 1080}, std::array{640, 480}, std::array{100, 2000},
                                          std::array{0, 0}}) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        FrameState state;
        // With this flag set the arguments are ignored, and the stored size, the viewport and the
        // projection all follow 640 x 480. The stored size matters because pointer positions are
        // scaled by it.
        state.fullscreenOnlyBoard = 1;
        vellmar::reshapeView(state, size[0], size[1]);
        EXPECT_EQ(state.windowWidth, 640);
        EXPECT_EQ(state.windowHeight, 480);
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 640, 480}));
        expectMatrixNear(matrixOf(GL_PROJECTION_MATRIX), expectedProjection(640.0 / 480.0), 1e-5f);
    }
}

} // namespace
