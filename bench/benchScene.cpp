// The shared GL scene of the benchmarks.
#include "bench/benchScene.h"

#include "frame/frame.h"
#include "frame/view.h"
#include "render/multitexture.h"

#include <EGL/egl.h>
#include <GL/gl.h>

namespace vellmar::bench {

namespace {

constexpr int disturbingFrames = 200; // long enough for ripples to cover the whole surface
constexpr int dragFrames = 60;        // a pointer drag near the centre over the first of them
constexpr float dragX = -0.45f;       // pokeX, pokeY: as the motion handler stores them
constexpr float dragY = 0.4f;

void disturb(WaterSurface& surface)
{
    FrameState state;
    state.leftDrag = 1;
    state.pokeX = dragX;
    state.pokeY = dragY;
    for (int frame = 0; frame < disturbingFrames; ++frame) {
        state.leftDrag = frame < dragFrames ? 1 : 0;
        advanceWater(surface, state);
    }
}

} // namespace

bool openScene(BenchScene& scene, int width, int height, std::string& error)
{
    if (!scene.context.open(width, height)) {
        error = scene.context.failure();
        return false;
    }
    loadMultitextureEntryPoints(eglGetProcAddress);
    if (!multitextureEntryPointsLoaded()) {
        error = "the offscreen context lacks GL_ARB_multitexture: the one-pass path cannot be measured";
        return false;
    }
    reshapeView(scene.state, width, height);
    // Every surface uploads the same maps under the same two texture names; the last upload
    // serves them all, and none is deleted before the end of the run.
    for (int level = 0; level < meshLevels; ++level) {
        scene.surfaces[level] = std::make_unique<WaterSurface>(level, workingFolder, PassRequest::asTheBoardAllows);
        if (!scene.surfaces[level]->multitexture) {
            error = "the surface chose the two-pass path on this context: the one-pass path cannot be measured";
            return false;
        }
        disturb(*scene.surfaces[level]);
    }
    return true;
}

void selectPath(WaterSurface& surface, int passes)
{
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    surface.choosePasses(passes == 2 ? PassRequest::twoPasses : PassRequest::asTheBoardAllows);
}

} // namespace vellmar::bench
