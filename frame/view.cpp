// View and projection of the water plane.
#include "frame/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace vellmar {

namespace {

constexpr double fieldOfViewDegrees = 60.0;
constexpr double nearPlane = 1.0;
constexpr double farPlane = 30.0;
constexpr int fullscreenOnlyWidth = 640;
constexpr int fullscreenOnlyHeight = 480;

} // namespace

void resetView(FrameState& state)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-0.15f, -0.25f, -5.5f);
    state.rotationAngle = 0.0f;
}

void reshapeView(FrameState& state, int width, int height)
{
    if (state.fullscreenOnlyBoard) {
        width = fullscreenOnlyWidth;
        height = fullscreenOnlyHeight;
    }
    state.windowWidth = width;
    state.windowHeight = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A drawable of height 0 keeps the projection of a one-pixel-high one rather than dividing by zero.
    const double aspect = double(width) / double(height > 0 ? height : 1);
    gluPerspective(fieldOfViewDegrees, aspect, nearPlane, farPlane);
    resetView(state);
}

void spinView(FrameState& state)
{
    if (state.rotationStep == 0.0f)
        return;
    state.rotationAngle = float(double(state.rotationAngle) + double(state.rotationStep));
    glRotatef(state.rotationStep, 0.0f, 1.0f, 0.0f);
}

} // namespace vellmar
