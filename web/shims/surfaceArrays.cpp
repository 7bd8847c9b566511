// The water for the page, drawn from vertex arrays. The demo sends every vertex of every strip
// with two or three calls; into Emscripten's GL emulation each is a call into JavaScript, tens of
// thousands a frame, and every strip a draw. Here the vertices the strips reach are copied side by
// side into one buffer object each frame, and each pass is one indexed draw of the strips joined
// into one (joinStrips), in the pass state the demo's drawing sets. The joined strip covers the
// pixels the strips cover (tests/draw_test.cpp, on Mesa), and frames.test.mjs compares the page's
// frames with vellmar-render's.
#include "render/surfaceDrawing.h"
#include "water/waterSurface.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

namespace vellmar {

namespace {

struct PageArrays {
    GLuint vertexBuffer = 0; // made with the first frame, in the program's one context
    GLuint indexBuffer = 0;
    int last = -1; // the reach and stride the index buffer holds
    int stride = 0;
    GLsizei indices = 0;
    StripIndex order[joinedStripCapacity];
    PackedVertex vertices[meshArraySize * meshArraySize];

    void joinStripsOf(int reach, int step);
    void upload(const WaterSurface& surface);
    void draw(std::size_t unit0Coordinates, bool withUnit1) const;
};

PageArrays arrays;

const void* bufferOffset(std::size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

void PageArrays::joinStripsOf(int reach, int step)
{
    if (vertexBuffer == 0) {
        glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof vertices), nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glGenBuffers(1, &indexBuffer);
    }
    last = reach;
    stride = step;
    indices = joinStrips(last, stride, order);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(std::size_t(indices) * sizeof(StripIndex)), order, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Rows and columns 0 to the reach, all of them: the upload is one range either way.
void PageArrays::upload(const WaterSurface& surface)
{
    for (int r = 0; r <= last; ++r)
        for (int c = 0; c <= last; ++c)
            vertices[meshIndex(r, c)] = packVertex(surface, r, c);
    const auto bytes = GLsizeiptr((std::size_t(meshIndex(last, last)) + 1) * sizeof(PackedVertex));
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
}

// With the vertex buffer bound: unit 0 reads the coordinates at the given offset, unit 1 the
// reflection's when asked to.
void PageArrays::draw(std::size_t unit0Coordinates, bool withUnit1) const
{
    constexpr GLsizei bytesPerVertex = sizeof(PackedVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, bytesPerVertex, bufferOffset(offsetof(PackedVertex, position)));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, bytesPerVertex, bufferOffset(unit0Coordinates));
    if (withUnit1) {
        glClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, bytesPerVertex, bufferOffset(offsetof(PackedVertex, envUV)));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glDrawElements(GL_TRIANGLE_STRIP, indices, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (withUnit1) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTexture(GL_TEXTURE0); // the demo never changes it
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

void WaterSurface::drawSurface() const
{
    const int last = stripLast(denseMesh);
    const int stride = stripStride(sparseDraw);
    if (last != arrays.last || stride != arrays.stride)
        arrays.joinStripsOf(last, stride);
    arrays.upload(*this);

    if (multitexture) {
        if (texturesReady)
            setOnePassState();
        arrays.draw(offsetof(PackedVertex, refractUV), true);
    } else {
        if (texturesReady)
            setRefractionPassState();
        arrays.draw(offsetof(PackedVertex, refractUV), false);
        // The reflection lands only where the first pass left exactly this depth.
        glDepthFunc(GL_EQUAL);
        if (texturesReady)
            setReflectionPassState();
        arrays.draw(offsetof(PackedVertex, envUV), false);
        glDepthFunc(GL_LESS);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace vellmar
