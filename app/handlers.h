// The GLUT callbacks of the demo window.
#pragma once

namespace vellmar {

void onDisplay();
void onIdle();
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);
void onPassiveMotion(int x, int y);
void onKeyboard(unsigned char key, int x, int y);
void onReshape(int width, int height);
void onVisibility(int state);

} // namespace vellmar
