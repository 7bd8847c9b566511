// The floor strips: captured once, drawn in immediate mode or from a vertex buffer object.
#include "bench/floorStrips.h"

#include "render/multitexture.h"
#include "render/surfaceDrawing.h"

#include <EGL/egl.h>

#include <cstddef>

namespace vellmar::bench {

namespace {

// Vertex buffer and client multitexture entry points, looked up like the multitexture ones: the GL headers'
// prototypes are not what libGL promises to export.
PFNGLGENBUFFERSPROC genBuffers = nullptr;
PFNGLBINDBUFFERPROC bindBuffer = nullptr;
PFNGLBUFFERDATAPROC bufferData = nullptr;
PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;
PFNGLMULTIDRAWARRAYSPROC multiDrawArrays = nullptr;

// The pointer type is deduced from the variable passed in, so the cast always matches the entry
// point's declared signature.
template <typename Pointer>
bool lookUp(Pointer& pointer, const char* name)
{
    pointer = reinterpret_cast<Pointer>(eglGetProcAddress(name));
    return pointer != nullptr;
}

// The chain stops at the first name not found, leaving the later pointers as they were; capture
// gives up before calling through them.
bool lookUpBufferEntryPoints()
{
    return lookUp(genBuffers, "glGenBuffers") && lookUp(bindBuffer, "glBindBuffer")
        && lookUp(bufferData, "glBufferData") && lookUp(deleteBuffers, "glDeleteBuffers")
        && lookUp(clientActiveTexture, "glClientActiveTextureARB") && lookUp(multiDrawArrays, "glMultiDrawArrays");
}

// Calls vertex(v) for every captured vertex, one begin/end pair per strip.
template <typename Vertex>
void drawStrips(const std::vector<FloorVertex>& vertices, const std::vector<GLsizei>& stripCount, Vertex vertex)
{
    // v is never reset between strips: it runs on through the array, so the counts must add up to
    // no more than the vertices stored.
    const FloorVertex* v = vertices.data();
    for (const GLsizei count : stripCount) {
        glBegin(GL_TRIANGLE_STRIP);
        for (const FloorVertex* end = v + count; v != end; ++v)
            vertex(*v);
        glEnd();
    }
}

// While a buffer is bound to GL_ARRAY_BUFFER, the GL reads the pointer argument of the array calls
// as a byte offset into that buffer.
const void* offsetOf(std::size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

} // namespace

FloorStrips::~FloorStrips()
{
    // A nonzero name exists only after a successful lookup, so deleteBuffers is set here. The
    // context must still be current.
    if (buffer != 0)
        deleteBuffers(1, &buffer);
}

// May be called again: the arrays are rebuilt and the same buffer name is refilled.
bool FloorStrips::capture(const WaterSurface& surface, std::string& error)
{
    const int last = stripLast(surface.denseMesh);
    const int stride = stripStride(surface.sparseDraw);
    vertices.clear();
    stripFirst.clear();
    stripCount.clear();
    // The strip order of drawSurface: rows r + S and r paired, columns S to L.
    for (int r = 0; r < last; r += stride) {
        // With last 4 and stride 2, r takes 0 and 2 and c takes 2 and 4, so each strip has 4
        // vertices: stripFirst becomes 0, 4 and stripCount 4, 4.
        stripFirst.push_back(GLint(vertices.size()));
        for (int c = stride; c <= last; c += stride) {
            for (const int row : {r + stride, r})
                vertices.push_back(packVertex(surface, row, c));
        }
        stripCount.push_back(GLsizei(vertices.size()) - stripFirst.back());
    }

    if (!lookUpBufferEntryPoints()) {
        error = "the offscreen context lacks vertex buffer objects (GL 1.5)";
        return false;
    }
    if (buffer == 0)
        genBuffers(1, &buffer);
    bindBuffer(GL_ARRAY_BUFFER, buffer);
    bufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(FloorVertex)), vertices.data(), GL_STATIC_DRAW);
    // Left bound, the buffer would turn later client-memory array pointers into offsets.
    bindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void FloorStrips::drawImmediate(int passes) const
{
    if (passes == 1) {
        setOnePassState();
        drawStrips(vertices, stripCount, [](const FloorVertex& v) {
            // Texture coordinates come before the position because glVertex emits the vertex with
            // whatever coordinates are current.
            glMultiTexCoord2fvARB(GL_TEXTURE0_ARB, v.refractUV);
            glMultiTexCoord2fvARB(GL_TEXTURE1_ARB, v.envUV);
            glVertex3fv(v.position);
        });
        return;
    }
    setRefractionPassState();
    drawStrips(vertices, stripCount, [](const FloorVertex& v) {
        glTexCoord2fv(v.refractUV);
        glVertex3fv(v.position);
    });
    // The second pass repeats the same positions, so its depths equal those the first pass stored;
    // GL_LESS would reject them.
    glDepthFunc(GL_EQUAL);
    setReflectionPassState();
    drawStrips(vertices, stripCount, [](const FloorVertex& v) {
        glTexCoord2fv(v.envUV);
        glVertex3fv(v.position);
    });
    glDepthFunc(GL_LESS);
}

// Needs a successful capture first, since the vertices come from the buffer and only the strip
// ranges from memory.
void FloorStrips::drawBuffer(int passes) const
{
    constexpr GLsizei stride = sizeof(FloorVertex);
    const auto strips = GLsizei(stripCount.size());
    bindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, offsetOf(offsetof(FloorVertex, position)));
    // The client unit selects whose coordinate array is set and is separate from the unit
    // glActiveTexture selects.
    clientActiveTexture(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, offsetOf(offsetof(FloorVertex, refractUV)));

    if (passes == 1) {
        clientActiveTexture(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, offsetOf(offsetof(FloorVertex, envUV)));
        setOnePassState();
        multiDrawArrays(GL_TRIANGLE_STRIP, stripFirst.data(), stripCount.data(), strips);
        // Unit 1's array is switched off while that unit is selected; returning to unit 0 lets the
        // shared disable below reach unit 0's array.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        clientActiveTexture(GL_TEXTURE0_ARB);
    } else {
        setRefractionPassState();
        multiDrawArrays(GL_TRIANGLE_STRIP, stripFirst.data(), stripCount.data(), strips);
        // Only the coordinate source changes between passes; the position array stays as set.
        glTexCoordPointer(2, GL_FLOAT, stride, offsetOf(offsetof(FloorVertex, envUV)));
        glDepthFunc(GL_EQUAL);
        setReflectionPassState();
        multiDrawArrays(GL_TRIANGLE_STRIP, stripFirst.data(), stripCount.data(), strips);
        glDepthFunc(GL_LESS);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    bindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace vellmar::bench
