// View and projection of the water plane: the demo's perspective, or the cover view from above.
#include "frame/view.h"

#include "mesh/meshGrid.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace vellmar {

namespace {

constexpr double fieldOfViewDegrees = 60.0;
constexpr double nearPlane = 1.0;
constexpr double farPlane = 30.0;
// The cover view's depth range either side of the still water: the highest smoothed height,
// 32767 units of 0.01, stays inside it.
constexpr double coverDepth = 400.0;
// The shown cell at world x = 0 and y = 0: a vertex of the coarse grid shows the cell after its own.
constexpr double cellAtOrigin = gridOriginIndex + 1;

double atLeastOne(int side)
{
    return side > 0 ? double(side) : 1.0;
}

// From above: the circle's centre at the box's centre, the cells square on the screen, the water
// turned clockwise by the angle (glRotatef turns anticlockwise).
void loadCoverView(const FrameState& state)
{
    const double scale = coverPixelsPerCell(state.windowWidth, state.windowHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-state.rotationAngle, 0.0f, 0.0f, 1.0f);
    glScalef(float(scale / gridStepX), float(scale / gridStepY), 1.0f);
    glTranslatef(-float((coverCentreRow - cellAtOrigin) * gridStepX),
                 -float((coverCentreColumn - cellAtOrigin) * gridStepY), 0.0f);
}

// Box pixels about the box's centre, y up; nearer the eye is higher water.
void loadCoverProjection(int width, int height)
{
    const double halfWidth = atLeastOne(width) / 2.0;
    const double halfHeight = atLeastOne(height) / 2.0;
    glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -coverDepth, coverDepth);
}

} // namespace

void resetView(FrameState& state)
{
    state.rotationAngle = 0.0f;
    if (state.viewFit == ViewFit::cover) {
        loadCoverView(state);
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-0.15f, -0.25f, -5.5f);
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
    if (state.viewFit == ViewFit::cover) {
        loadCoverProjection(width, height);
    } else {
        // A drawable of height 0 keeps the projection of a one-pixel-high one rather than dividing by zero.
        const double aspect = double(width) / double(height > 0 ? height : 1);
        gluPerspective(fieldOfViewDegrees, aspect, nearPlane, farPlane);
    }
    resetView(state);
}

// The demo's spin accumulates in the model-view matrix; the cover view's is made anew from the
// angle, as its rotation comes first, before the scale that squares the cells.
void spinView(FrameState& state)
{
    if (state.rotationStep == 0.0f)
        return;
    state.rotationAngle = float(double(state.rotationAngle) + double(state.rotationStep));
    if (state.viewFit == ViewFit::cover)
        loadCoverView(state);
    else
        glRotatef(state.rotationStep, 0.0f, 1.0f, 0.0f);
}

} // namespace vellmar
