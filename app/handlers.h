// The GLUT callbacks of the demo window.
#pragma once

namespace vellmar {

// The frame clock of the window, started now: stepsPerSecond 0 is one step a frame.
void startFrameClock(double stepsPerSecond);
// After a time without frames (a hidden window, a paused page): the next frame counts its time
// from now, so a fixed rate takes no steps for the time away.
void resumeFrameClock();

void onDisplay();
void onIdle();
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);
void onPassiveMotion(int x, int y);
void onKeyboard(unsigned char key, int x, int y);
void onReshape(int width, int height);
void onVisibility(int state);

} // namespace vellmar
