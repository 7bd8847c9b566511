// glutGetProcAddress for the page: the demo looks up the two multitexture entry points and nothing
// else. glActiveTexture is the emulation's own; glMultiTexCoord2fv, which the emulation lacks,
// comes from glShims.js (the page's water itself goes from vertex arrays, surfaceArrays.cpp, so
// nothing in the page calls it now). Emscripten's general lookup would link every GL function of
// the emulation into the page's script, about a hundred kilobytes more to fetch and compile.
#include <GL/freeglut.h>

#include <cstring>

extern "C" void vellmarMultiTexCoord2fv(GLenum unit, const GLfloat* coordinates); // glShims.js

GLUTproc glutGetProcAddress(const char* procName)
{
    if (std::strcmp(procName, "glActiveTextureARB") == 0)
        return reinterpret_cast<GLUTproc>(&glActiveTexture);
    if (std::strcmp(procName, "glMultiTexCoord2fvARB") == 0)
        return reinterpret_cast<GLUTproc>(&vellmarMultiTexCoord2fv);
    return nullptr;
}
