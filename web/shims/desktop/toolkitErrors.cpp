// freeglut's error hook, which Emscripten's GLUT lacks. The demo uses it to end with its own line
// when freeglut would end the process; a page's GLUT never ends it, it reports in the console,
// so there is nothing to hand on. Every page test starts the water through it with no console
// error.
#include <GL/freeglut.h>

void glutInitErrorFunc(void (*)(const char*, va_list)) {}
