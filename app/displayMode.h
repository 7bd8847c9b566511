// The demo's window: double-buffered RGB with a depth buffer. The page asks for the same one
// ahead of main, so that its WebGL context is made in a task of its own (web/shims/page/startPieces.js).
#pragma once

#include <GL/freeglut.h>

namespace vellmar {

inline constexpr unsigned displayMode = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;

} // namespace vellmar
