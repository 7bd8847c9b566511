// Draws the water as triangle strips over the mesh, textured in one pass with two texture units
// or in two single-texture passes; both give refraction x (1 - alpha) + reflection x alpha.
//
// Strips pair rows r + S and r; column 0 is never drawn:
//
//   (r+S, S) (r+S, 2S) ... (r+S, L)
//     |   \    |   \         |
//   (r,   S) (r,   2S) ... (r,   L)
#include "render/surfaceDrawing.h"

#include "render/multitexture.h"
#include "water/waterSurface.h"

#include <GL/gl.h>

namespace vellmar {

namespace {

// Calls vertex(row, column) for every vertex of every strip, in drawing order.
template <typename Vertex>
void drawStrips(int last, int stride, Vertex vertex)
{
    for (int r = 0; r < last; r += stride) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int c = stride; c <= last; c += stride) {
            vertex(r + stride, c);
            vertex(r, c);
        }
        glEnd();
    }
}

} // namespace

void WaterSurface::drawSurface() const
{
    const int last = stripLast(denseMesh);
    const int stride = stripStride(sparseDraw);

    if (multitexture) {
        if (texturesReady)
            setOnePassState();
        drawStrips(last, stride, [this](int r, int c) {
            glMultiTexCoord2fvARB(GL_TEXTURE0_ARB, refractUV[r][c]);
            glMultiTexCoord2fvARB(GL_TEXTURE1_ARB, envUV[r][c]);
            glVertex3fv(position[r][c]);
        });
        return;
    }

    if (texturesReady)
        setRefractionPassState();
    drawStrips(last, stride, [this](int r, int c) {
        glTexCoord2fv(refractUV[r][c]);
        glVertex3fv(position[r][c]);
    });

    // The reflection lands only where the first pass left exactly this depth.
    glDepthFunc(GL_EQUAL);
    if (texturesReady)
        setReflectionPassState();
    drawStrips(last, stride, [this](int r, int c) {
        glTexCoord2fv(envUV[r][c]);
        glVertex3fv(position[r][c]);
    });
    glDepthFunc(GL_LESS);
}

} // namespace vellmar
