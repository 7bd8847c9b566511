// GLUT callbacks: thin wrappers over the frame cycle, the view and the pointer rules.
#include "app/handlers.h"

#include "app/appState.h"
#include "app/frame.h"
#include "app/pointer.h"
#include "app/view.h"

#include <GL/freeglut.h>

#include <cstdlib>

namespace vellmar {

namespace {

constexpr unsigned char escapeKey = 27;

} // namespace

void onDisplay()
{
    if (appState.surface == nullptr)
        return;
    runFrame(*appState.surface, appState);
    glFlush();
    glutSwapBuffers();
}

void onIdle()
{
    spinView(appState);
    glutPostRedisplay();
}

void onMouse(int button, int, int, int)
{
    applyMouseButton(appState, button);
}

void onMotion(int x, int y)
{
    applyMotion(appState, x, y);
}

void onPassiveMotion(int, int)
{
    applyPassiveMotion(appState);
}

void onKeyboard(unsigned char key, int, int)
{
    if (key == 'S' || key == 's') {
        resetView(appState);
    } else if (key == escapeKey) {
        // The surface deletes its textures, so it goes while the window's context still exists.
        delete appState.surface;
        appState.surface = nullptr;
        glutDestroyWindow(appState.windowId);
        std::exit(0);
    }
}

void onReshape(int width, int height)
{
    reshapeView(appState, width, height);
}

void onVisibility(int state)
{
    glutIdleFunc(state == GLUT_VISIBLE ? onIdle : nullptr);
}

} // namespace vellmar
