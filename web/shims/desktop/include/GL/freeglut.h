// Emscripten ships GLUT's standard header only. The demo also calls freeglut's entry-point
// lookup (procAddress.cpp) and its error hook (toolkitErrors.cpp); the rest of its GLUT is
// Emscripten's (glutShims.js mends where it differs).
#pragma once

#include <GL/glut.h>

#include <cstdarg>

extern "C" {
using GLUTproc = void (*)();
GLUTproc glutGetProcAddress(const char* procName);
void glutInitErrorFunc(void (*callback)(const char* format, va_list arguments));
}
