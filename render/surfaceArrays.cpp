// The water from vertex arrays in buffer objects, one indexed draw a pass.
#include "render/surfaceArrays.h"

#include <cstddef>

namespace vellmar {

namespace {

// Pointer is deduced from the member passed in, so each address is cast to that member's own
// function type.
template <typename Pointer>
void lookUp(Pointer& pointer, EntryPointLookup lookup, const char* name)
{
    pointer = reinterpret_cast<Pointer>(lookup(name));
}

// While a buffer is bound, the GL takes a pointer argument as a byte offset into it; this makes
// the offset fit that parameter type.
const void* bufferOffset(std::size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

} // namespace

// All or nothing: if one of the six lookups gives null, the whole table is reset, so a partly
// filled one never remains. The unit selector is required too, though only the pass with both
// images calls it.
bool BufferEntryPoints::load(EntryPointLookup lookup)
{
    lookUp(genBuffers, lookup, "glGenBuffers");
    lookUp(deleteBuffers, lookup, "glDeleteBuffers");
    lookUp(bindBuffer, lookup, "glBindBuffer");
    lookUp(bufferData, lookup, "glBufferData");
    lookUp(bufferSubData, lookup, "glBufferSubData");
    lookUp(clientActiveTexture, lookup, "glClientActiveTextureARB");
    if (genBuffers && deleteBuffers && bindBuffer && bufferData && bufferSubData && clientActiveTexture)
        return true;
    *this = BufferEntryPoints{};
    return false;
}

// Needs a current context and a loaded table. The first call creates both buffers; later ones
// refill the vertices and rebuild the indices only when the strips change.
void SurfaceArrays::upload(const WaterSurface& surface)
{
    if (vertexBuffer == 0) {
        gl.genBuffers(1, &vertexBuffer);
        gl.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        // Null data reserves the storage without filling it; the bufferSubData below then writes
        // into it each time.
        gl.bufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof vertices), nullptr, GL_STREAM_DRAW);
        gl.genBuffers(1, &indexBuffer);
    }
    const int reach = stripLast(surface.denseMesh);
    const int step = stripStride(surface.sparseDraw);
    // The index order depends on reach and stride alone, so it is kept until a switch of mesh
    // level or sparse drawing alters one of them.
    if (reach != last || step != stride) {
        last = reach;
        stride = step;
        indices = joinStrips(last, stride, order);
        gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(std::size_t(indices) * sizeof(StripIndex)), order,
                      GL_STATIC_DRAW);
        gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Rows and columns 0 to the reach, all of them: the upload is one range either way.
    for (int r = 0; r <= last; ++r)
        for (int c = 0; c <= last; ++c)
            vertices[meshIndex(r, c)] = packVertex(surface, r, c);
    // An index counts from 0, so the range ends one vertex past the index of the last corner.
    const auto bytes = GLsizeiptr((std::size_t(meshIndex(last, last)) + 1) * sizeof(PackedVertex));
    gl.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.bufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
}

void SurfaceArrays::drawUploaded(const WaterSurface& surface) const
{
    // The binding must last through every pass, since the pointer calls in drawPass record the
    // buffer bound at that moment.
    gl.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    drawPasses(surface, *this);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
}

// With the vertex buffer bound: unit 0 reads the pass's coordinates, unit 1 the reflection's when
// the pass draws both images.
void SurfaceArrays::drawPass(SurfacePass pass) const
{
    constexpr GLsizei bytesPerVertex = sizeof(PackedVertex);
    const std::size_t unit0Coordinates =
        pass == SurfacePass::reflection ? offsetof(PackedVertex, envUV) : offsetof(PackedVertex, refractUV);
    const bool withUnit1 = pass == SurfacePass::bothImages;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, bytesPerVertex, bufferOffset(offsetof(PackedVertex, position)));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, bytesPerVertex, bufferOffset(unit0Coordinates));
    if (withUnit1) {
        // The array calls act on the selected client unit, so unit 1 is chosen before its array is
        // enabled and pointed at envUV.
        gl.clientActiveTexture(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, bytesPerVertex, bufferOffset(offsetof(PackedVertex, envUV)));
    }
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // The null is offset 0 in the bound index buffer, not a missing array.
    glDrawElements(GL_TRIANGLE_STRIP, indices, GL_UNSIGNED_SHORT, nullptr);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (withUnit1) {
        // Unit 1's array goes off while that unit is still selected; only after the return to unit
        // 0 does the disable below reach unit 0's array.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.clientActiveTexture(GL_TEXTURE0_ARB); // the demo's drawing never changes it
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Needs the context that owns the buffers. A repeated call deletes nothing, and the entry points
// stay loaded, so a later upload can start afresh.
void SurfaceArrays::release()
{
    if (vertexBuffer != 0) {
        gl.deleteBuffers(1, &vertexBuffer);
        gl.deleteBuffers(1, &indexBuffer);
    }
    vertexBuffer = 0;
    indexBuffer = 0;
    // A reach of -1 and a stride of 0 make the next upload rebuild the indices for its new buffer.
    last = -1;
    stride = 0;
    indices = 0;
}

} // namespace vellmar
