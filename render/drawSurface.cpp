// The water through the feed the front end chose: in immediate mode, every vertex of every strip
// sent with its own calls, the texture coordinates of the pass before the position; or from the
// vertex arrays.
#include "render/surfaceFeed.h"

#include "render/multitexture.h"
#include "render/surfaceArrays.h"
#include "render/surfaceDrawing.h"
#include "water/waterSurface.h"

#include <GL/gl.h>

namespace vellmar {

namespace {

// One begin/end pair a strip; Vertex sends one vertex of the mesh arrays.
template <typename Vertex>
struct ImmediateStrips {
    Vertex sendVertex;

    void beginStrip() { glBegin(GL_TRIANGLE_STRIP); }
    void vertex(int row, int column) { sendVertex(row, column); }
    void endStrip() { glEnd(); }
};

struct ImmediateFeed {
    const WaterSurface& surface;

    template <typename Vertex>
    void walk(Vertex sendVertex) const
    {
        ImmediateStrips<Vertex> strips{sendVertex};
        walkStrips(stripLast(surface.denseMesh), stripStride(surface.sparseDraw), strips);
    }

    void drawPass(SurfacePass pass) const
    {
        const WaterSurface& s = surface;
        switch (pass) {
        case SurfacePass::bothImages:
            walk([&s](int r, int c) {
                glMultiTexCoord2fvARB(GL_TEXTURE0_ARB, s.refractUV[r][c]);
                glMultiTexCoord2fvARB(GL_TEXTURE1_ARB, s.envUV[r][c]);
                glVertex3fv(s.position[r][c]);
            });
            break;
        case SurfacePass::refraction:
            walk([&s](int r, int c) {
                glTexCoord2fv(s.refractUV[r][c]);
                glVertex3fv(s.position[r][c]);
            });
            break;
        case SurfacePass::reflection:
            walk([&s](int r, int c) {
                glTexCoord2fv(s.envUV[r][c]);
                glVertex3fv(s.position[r][c]);
            });
            break;
        }
    }
};

SurfaceFeed chosenFeed = SurfaceFeed::immediate;
SurfaceArrays arrays; // the program's one context draws from it; filled at the first frame

} // namespace

bool useSurfaceFeed(SurfaceFeed feed, EntryPointLookup lookup)
{
    if (feed == SurfaceFeed::vertexArrays && !arrays.loadEntryPoints(lookup))
        return false;
    chosenFeed = feed;
    return true;
}

void WaterSurface::drawSurface() const
{
    if (chosenFeed == SurfaceFeed::vertexArrays) {
        arrays.draw(*this);
        return;
    }
    ImmediateFeed feed{*this};
    drawPasses(*this, feed);
}

} // namespace vellmar
