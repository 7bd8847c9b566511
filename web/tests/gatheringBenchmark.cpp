// The strip gathering alone, timed in the browser (scripts/web bench gathering): the dense mesh's
// strips given as the demo gives them, row pairs of 98 columns, the one-pass coordinates through
// a function pointer as the demo's glMultiTexCoord2fvARB, and each pass's run handed to a GL that
// does nothing. Each frame's gathering is a function of its own, called once a frame as the demo's
// drawing is, so the browser compiles it again, optimised, once it has run a few times, and the
// later batches run that code.
#include <GL/gl.h>

#include <emscripten/emscripten.h>

#include <initializer_list>

extern "C" {

// The GL behind the gathering, doing nothing: only the gathering is timed.
void vellmarEmulatedBegin(GLenum) {}
void vellmarEmulatedEnd() {}
void vellmarEmulatedVertex3fv(const GLfloat*) {}
void vellmarEmulatedTexCoord2fv(const GLfloat*) {}
void vellmarEmulatedMultiTexCoord2fv(GLenum, const GLfloat*) {}
void glClientActiveTexture(GLenum) {}
void glEnableClientState(GLenum) {}
void glDisableClientState(GLenum) {}
void glTexCoordPointer(GLint, GLenum, GLsizei, const void*) {}
void glVertexPointer(GLint, GLenum, GLsizei, const void*) {}

volatile int drawnIndices; // keeps the draws' arguments alive
void glDrawRangeElements(GLenum, GLuint, GLuint, GLsizei count, GLenum, const void*) { drawnIndices = count; }

void vellmarMultiTexCoord2fv(GLenum unit, const GLfloat* coordinates);
void vellmarDrawGatheredStrips();

} // extern "C"

namespace {

constexpr int side = 100;
constexpr int last = 98; // the dense mesh's strips: rows 0 to 97 paired with the row above, columns 1 to 98

float position[side][side][3];
float refractUV[side][side][2];
float envUV[side][side][2];

// Looked up at run time in the demo, so an indirect call in WebAssembly, as here.
using MultiTexCoord = void (*)(GLenum, const GLfloat*);
MultiTexCoord volatile multiTexCoord = &vellmarMultiTexCoord2fv;

template <typename Vertex>
void drawStrips(Vertex vertex)
{
    for (int r = 0; r < last; ++r) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int c = 1; c <= last; ++c) {
            vertex(r + 1, c);
            vertex(r, c);
        }
        glEnd();
    }
}

int frames = 0;

} // namespace

extern "C" {

// The vertices a pass gives.
EMSCRIPTEN_KEEPALIVE int vellmarGatheringVerticesPerPass()
{
    return last * last * 2;
}

} // extern "C"

namespace {

// The water moves a little each frame, as the demo's does.
[[gnu::noinline]] void moveWater()
{
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            position[r][c][0] = float(c);
            position[r][c][1] = float(r);
            position[r][c][2] = float((r * 7 + c * 3 + frames) % 11) * 0.01f;
            refractUV[r][c][0] = float(c) / side + position[r][c][2];
            refractUV[r][c][1] = float(r) / side;
            envUV[r][c][0] = float(r) / side;
            envUV[r][c][1] = float(c) / side - position[r][c][2];
        }
    }
    ++frames;
}

// One frame's strips on the one-pass path (passes 1) or the two-pass one (2).
[[gnu::noinline]] void gatherFrame(int passes)
{
    if (passes == 1) {
        const MultiTexCoord multi = multiTexCoord;
        drawStrips([multi](int r, int c) {
            multi(GL_TEXTURE0, refractUV[r][c]);
            multi(GL_TEXTURE1, envUV[r][c]);
            glVertex3fv(position[r][c]);
        });
        vellmarDrawGatheredStrips();
        return;
    }
    for (const auto* coordinates : {&refractUV, &envUV}) {
        drawStrips([coordinates](int r, int c) {
            glTexCoord2fv((*coordinates)[r][c]);
            glVertex3fv(position[r][c]);
        });
        vellmarDrawGatheredStrips();
    }
}

} // namespace

extern "C" {

// Milliseconds a frame's gathering takes over count frames, the water's moving left out (timed
// on its own and taken off).
EMSCRIPTEN_KEEPALIVE double vellmarGatheringMilliseconds(int passes, int count)
{
    const double start = emscripten_get_now();
    for (int i = 0; i < count; ++i) {
        moveWater();
        gatherFrame(passes);
    }
    const double moved = emscripten_get_now();
    for (int i = 0; i < count; ++i)
        moveWater();
    const double end = emscripten_get_now();
    return ((moved - start) - (end - moved)) / count;
}

} // extern "C"
