// GLUT callbacks: thin wrappers over the frame cycle, the view and the pointer rules.
#include "app/handlers.h"

#include "app/appState.h"
#include "app/readout.h"
#include "frame/frame.h"
#include "frame/pointer.h"
#include "frame/rateMeter.h"
#include "frame/steadyClock.h"
#include "frame/view.h"

#include <GL/freeglut.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vellmar {

namespace {

constexpr unsigned char escapeKey = 27;

std::int64_t ticksSinceLastFrame()
{
    const auto now = SteadyClock::now();
    const std::int64_t elapsed = steadyTicksBetween(appState.lastFrame, now);
    appState.lastFrame = now;
    return elapsed;
}

} // namespace

void startFrameClock(double stepsPerSecond)
{
    startSteadyClocks(appState, stepsPerSecond);
    appState.lastFrame = SteadyClock::now();
}

void resumeFrameClock()
{
    appState.lastFrame = SteadyClock::now();
}

// Without a fixed rate the frame is the one step it always was, the spin left to onIdle;
// with one, the frame takes the steps the elapsed time holds, each with its spin.
void onDisplay()
{
    if (appState.surface == nullptr)
        return;
    const std::int64_t elapsed = ticksSinceLastFrame();
    int steps = 1;
    if (appState.frameClock.fixedRate()) {
        steps = appState.frameClock.stepsFor(elapsed);
        runSteppedFrame(*appState.surface, appState, steps);
    } else {
        runFrame(*appState.surface, appState);
    }
    appState.rateMeter.count(elapsed, steps);
    if (appState.showReadout) {
        char text[readoutCapacity];
        formatReadout(text, sizeof text, appState.rateMeter, appState.frameClock.fixedRate());
        drawReadout(text, appState.windowWidth, appState.windowHeight);
    }
    glFlush();
    glutSwapBuffers();
}

void onIdle()
{
    if (!appState.frameClock.fixedRate())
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
    } else if (key == 'F' || key == 'f') {
        appState.showReadout = !appState.showReadout;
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
    if (state == GLUT_VISIBLE)
        resumeFrameClock();
    glutIdleFunc(state == GLUT_VISIBLE ? onIdle : nullptr);
}

} // namespace vellmar
