// glutGetProcAddress for the page: the entry points the demo's multitexture path and the page's
// vertex arrays look up, and nothing else. glMultiTexCoord2fv, which the emulation lacks, comes
// from glShims.js (nothing in the page draws through it: the water goes from vertex arrays, see
// render/surfaceFeed.h); the rest are the emulation's own. Emscripten's general lookup would link every
// GL function of the emulation into the page's script, to be fetched and compiled with it.
#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>

#include <cstring>

extern "C" void vellmarMultiTexCoord2fv(GLenum unit, const GLfloat* coordinates); // glShims.js

namespace {

struct EntryPoint {
    const char* name;
    GLUTproc address;
};

template <typename Function>
GLUTproc procOf(Function* function)
{
    return reinterpret_cast<GLUTproc>(function);
}

const EntryPoint entryPoints[] = {
    {"glActiveTextureARB", procOf(&glActiveTexture)},
    {"glMultiTexCoord2fvARB", procOf(&vellmarMultiTexCoord2fv)},
    {"glGenBuffers", procOf(&glGenBuffers)},
    {"glDeleteBuffers", procOf(&glDeleteBuffers)},
    {"glBindBuffer", procOf(&glBindBuffer)},
    {"glBufferData", procOf(&glBufferData)},
    {"glBufferSubData", procOf(&glBufferSubData)},
    {"glClientActiveTextureARB", procOf(&glClientActiveTexture)},
};

} // namespace

GLUTproc glutGetProcAddress(const char* procName)
{
    for (const EntryPoint& entry : entryPoints)
        if (std::strcmp(procName, entry.name) == 0)
            return entry.address;
    return nullptr;
}
