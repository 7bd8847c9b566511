// The view the pointer rules drive: projection and model-view matrices after a reshape, a spin and
// a reset, read back from a real GL context.
#include "frame/view.h"
#include "support/glFixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

using vellmar::FrameState;
using vellmar::support::GlTest;

// Every test on a fresh offscreen context.
class ViewTest : public GlTest {};
using Matrix = std::array<float, 16>; // column-major, as the GL returns it

// Needs a current GL context, and `which` must name a 4x4 matrix query, because the GL writes
// sixteen floats into the array whatever was asked.
Matrix matrixOf(GLenum which)
{
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

// gluPerspective(60, aspect, 1, 30), written out.
Matrix expectedProjection(double aspect)
{
    // The cotangent of half the 60 degree field of view, about 1.732. It scales y directly and x
    // after division by the aspect, so 800 by 600 gives m[0] of about 1.299.
    const double f = 1.0 / std::tan(30.0 * std::numbers::pi / 180.0);
    Matrix m{};
    m[0] = float(f / aspect);
    m[5] = float(f);
    // With near 1 and far 30 this is (far + near) / (near - far), and m[14] below is 2 * far *
    // near / (near - far). The -1 in m[11] copies -z into w for the perspective divide.
    m[10] = float(31.0 / -29.0);
    m[11] = -1.0f;
    m[14] = float(60.0 / -29.0);
    return m;
}

// The initial translation followed by a rotation of the given degrees about y.
Matrix expectedModelView(double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    Matrix m{};
    m[0] = float(std::cos(a));
    // Column-major order puts row 2 of column 0 here and row 0 of column 2 in m[8]; swapping the
    // two signs would describe a turn the other way.
    m[2] = float(-std::sin(a));
    m[5] = 1.0f;
    m[8] = float(std::sin(a));
    m[10] = float(std::cos(a));
    // The translation stands to the left of the rotation in the product, so this last column is
    // the same at every angle.
    m[12] = -0.15f;
    m[13] = -0.25f;
    m[14] = -5.5f;
    m[15] = 1.0f;
    return m;
}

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
    // Starts from a turned angle and a turned matrix, so a reshape that multiplied onto the
    // current matrix instead of starting afresh would fail below.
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
    EXPECT_EQ(state.rotationStep, 1.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW); // the spin rotates whatever matrix is current
}

TEST_F(ViewTest, SpinsAccumulateInTheModelViewAndTheAngleMirrorsThem)
{
    FrameState state;
    vellmar::reshapeView(state, 640, 480);

    state.rotationStep = 1.0f;
    for (int i = 0; i < 30; ++i)
        vellmar::spinView(state);
    // Whole-degree steps add up exactly in float, hence the exact comparison; the matrix is a
    // product of 30 rotations and gathers rounding, hence the looser 1e-4.
    EXPECT_EQ(state.rotationAngle, 30.0f);
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(30.0), 1e-4f);

    state.rotationStep = -1.0f;
    for (int i = 0; i < 45; ++i)
        vellmar::spinView(state);
    // 30 - 45 = -15: the angle is signed and is not wrapped into 0 to 360.
    EXPECT_EQ(state.rotationAngle, -15.0f);
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(-15.0), 1e-4f);

    // No step, no change: not to the angle and not to the matrix.
    const Matrix before = matrixOf(GL_MODELVIEW_MATRIX);
    state.rotationStep = 0.0f;
    vellmar::spinView(state);
    EXPECT_EQ(state.rotationAngle, -15.0f);
    EXPECT_EQ(matrixOf(GL_MODELVIEW_MATRIX), before);
}

TEST_F(ViewTest, ResetDuringASpinReturnsToTheInitialViewAndKeepsTheStep)
{
    FrameState state;
    vellmar::reshapeView(state, 640, 480);
    state.rotationStep = 1.0f;
    for (int i = 0; i < 20; ++i)
        vellmar::spinView(state);

    vellmar::resetView(state);
    EXPECT_EQ(state.rotationAngle, 0.0f);
    EXPECT_EQ(state.rotationStep, 1.0f);
    // The tight tolerance fits a view loaded anew, free of the rounding left by twenty turns.
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(0.0), 1e-6f);

    vellmar::spinView(state); // the spin carries on from the initial view
    // One step from zero, not 21: the reset cleared the accumulated turn along with the matrix.
    EXPECT_EQ(state.rotationAngle, 1.0f);
    expectMatrixNear(matrixOf(GL_MODELVIEW_MATRIX), expectedModelView(1.0), 1e-6f);
}

TEST_F(ViewTest, ReshapeToHeightZeroGivesAFiniteProjection)
{
    FrameState state;
    vellmar::reshapeView(state, 300, 0);
    EXPECT_EQ(state.windowWidth, 300);
    // The state records the height as given, so code dividing by windowHeight has to allow for 0.
    EXPECT_EQ(state.windowHeight, 0);
    for (float element : matrixOf(GL_PROJECTION_MATRIX))
        EXPECT_TRUE(std::isfinite(element));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ViewTest, FullscreenOnlyBoardsAlwaysGet640By480)
{
    for (const std::array<int, 2> size : {std::array{1920, 1080}, std::array{640, 480}, std::array{100, 2000},
                                          std::array{0, 0}}) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        FrameState state;
        // Has to be set before the reshape, which consults it when choosing the size.
        state.fullscreenOnlyBoard = 1;
        vellmar::reshapeView(state, size[0], size[1]);
        EXPECT_EQ(state.windowWidth, 640);
        EXPECT_EQ(state.windowHeight, 480);
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 640, 480}));
        // The aspect follows the forced size too: 100 by 2000 would otherwise give 0.05 instead of
        // 4/3.
        expectMatrixNear(matrixOf(GL_PROJECTION_MATRIX), expectedProjection(640.0 / 480.0), 1e-5f);
    }
}

} // namespace
