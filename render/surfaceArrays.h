// The water from vertex arrays: the vertices the strips reach, copied side by side into one
// buffer object each frame (one upload serves both passes), and each pass one indexed draw of the
// strips joined into one, from an index buffer made again only when the mesh layout changes. The
// page draws the water this way, since through a GL emulation every immediate-mode call is a call
// into JavaScript; natively the benchmark's bound and the tests draw through it.
#pragma once

#include "render/multitexture.h"
#include "render/surfaceDrawing.h"
#include "water/waterSurface.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace vellmar {

// One vertex of the mesh with all a pass reads, side by side.
struct PackedVertex {
    float refractUV[2];
    float envUV[2];
    float position[3];
};

inline PackedVertex packVertex(const WaterSurface& surface, int row, int column)
{
    const float* uv = surface.refractUV[row][column];
    const float* env = surface.envUV[row][column];
    const float* at = surface.position[row][column];
    return {{uv[0], uv[1]}, {env[0], env[1]}, {at[0], at[1], at[2]}};
}

// The entry points of buffer objects (GL 1.5) and of the client's texture unit (GL_ARB_multitexture),
// looked up through the window system's lookup as the multitexture ones are: a GL library promises
// to export no more than GL 1.1.
struct BufferEntryPoints {
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC bufferSubData = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;

    // False, with every pointer null, when the lookup lacks any of them.
    bool load(EntryPointLookup lookup);
};

struct SurfaceArrays {
    BufferEntryPoints gl;
    GLuint vertexBuffer = 0; // both made at the first upload, in the context current then
    GLuint indexBuffer = 0;
    int last = -1;           // the reach and stride the index buffer holds; -1: none yet
    int stride = 0;
    GLsizei indices = 0;
    StripIndex order[joinedStripCapacity];
    PackedVertex vertices[meshArraySize * meshArraySize];

    // Needs a current context; false when it lacks buffer objects.
    bool loadEntryPoints(EntryPointLookup lookup) { return gl.load(lookup); }
    // The surface's vertices into the vertex buffer, and its joined strip into the index buffer
    // when its layout is not the one there.
    void upload(const WaterSurface& surface);
    // drawSurface's passes from what the last upload left in the buffers.
    void drawUploaded(const WaterSurface& surface) const;
    void draw(const WaterSurface& surface)
    {
        upload(surface);
        drawUploaded(surface);
    }
    // Gives the buffers back, in the context that made them.
    void release();

    void drawPass(SurfacePass pass) const; // for drawPasses
};

} // namespace vellmar
