// glutGetProcAddress for the page: Emscripten's GL lookup, which has no glMultiTexCoord2fv; the
// one-pass drawing gets it from glShims.js instead of falling back to two passes (the one-pass
// frame test shows it draws the same picture as vellmar-render --passes 1).
#include <GL/freeglut.h>

#include <cstring>

extern "C" {
void* emscripten_GetProcAddress(const char* name);
void vellmarMultiTexCoord2fv(GLenum unit, const GLfloat* coordinates); // glShims.js
}

GLUTproc glutGetProcAddress(const char* procName)
{
    if (std::strcmp(procName, "glMultiTexCoord2fvARB") == 0)
        return reinterpret_cast<GLUTproc>(&vellmarMultiTexCoord2fv);
    return reinterpret_cast<GLUTproc>(emscripten_GetProcAddress(procName));
}
