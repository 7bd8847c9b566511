// Emscripten ships GLUT's standard header only. The demo also calls freeglut's entry-point
// lookup, which procAddress.cpp provides; the rest of its GLUT is Emscripten's (glutShims.js
// mends where it differs).
#pragma once

#include <GL/glut.h>

extern "C" {
using GLUTproc = void (*)();
GLUTproc glutGetProcAddress(const char* procName);
}
