// The vertex-array feed on a real GL context: the pictures of the immediate-mode strips drawn
// from buffer objects at every level on both paths, the client state left behind, and entry
// points loaded all or none.
#include "frame/frameState.h"
#include "frame/view.h"
#include "render/multitexture.h"
#include "render/surfaceArrays.h"
#include "support/drawnWater.h"
#include "support/glFixture.h"
#include "water/waterSurface.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using vellmar::WaterSurface;
using vellmar::support::GlTest;
using vellmar::support::integerOf;
using vellmar::support::paintImages;
using vellmar::support::pictureOf;
using vellmar::support::texturedSurface;

// Every test on a fresh offscreen context.
class SurfaceArraysTest : public GlTest {};

// The water as the page draws it, through the page's own feed: the vertices uploaded into a
// buffer object and each pass one indexed draw of the joined strip.
std::vector<std::uint8_t> arraysPictureOf(vellmar::SurfaceArrays& arrays, const WaterSurface& surface,
                                          const vellmar::OffscreenContext& context)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    arrays.draw(surface);
    std::vector<std::uint8_t> pixels(std::size_t(context.width()) * std::size_t(context.height()) * 4);
    context.readPixels(pixels.data());
    return pixels;
}

// The vertex arrays cover what the immediate-mode strips cover, pixel for pixel, with every
// triangle facing the way it faces in its own strip (culled the other way, each draws nothing at
// all). One set of arrays goes through every level in turn, so the joined strip is made again
// whenever the layout changes.
TEST_F(SurfaceArraysTest, VertexArraysDrawWhatTheStripsDrawAtEveryLevelOnBothPaths)
{
    vellmar::FrameState view;
    vellmar::reshapeView(view, surfaceWidth, surfaceHeight);
    glEnable(GL_DEPTH_TEST);
    const auto arrays = std::make_unique<vellmar::SurfaceArrays>();
    ASSERT_TRUE(arrays->loadEntryPoints(eglGetProcAddress));
    for (const int level : {0, 1, 2}) {
        auto surface = texturedSurface(level);
        paintImages(*surface);
        for (const bool onePass : {true, false}) {
            SCOPED_TRACE(testing::Message() << "level " << level << (onePass ? ", one pass" : ", two passes"));
            surface->multitexture = onePass ? 1 : 0;
            const std::vector<std::uint8_t> strips = pictureOf(*surface, *context);
            const std::vector<std::uint8_t> joined = arraysPictureOf(*arrays, *surface, *context);
            int water = 0;
            for (std::size_t p = 0; p < strips.size(); p += 4)
                water += strips[p] != 0 || strips[p + 1] != 0 || strips[p + 2] != 0;
            EXPECT_GT(water, surfaceWidth * surfaceHeight / 2);
            EXPECT_TRUE(strips == joined) << "the vertex arrays' picture differs from the strips'";

            // Each strip's first triangle faces one way; with those culled, a joined strip that
            // kept every triangle's facing draws nothing.
            glEnable(GL_CULL_FACE);
            for (const GLenum culled : {GL_BACK, GL_FRONT}) {
                glCullFace(culled);
                EXPECT_TRUE(pictureOf(*surface, *context) == arraysPictureOf(*arrays, *surface, *context))
                    << "with the " << (culled == GL_BACK ? "back" : "front") << " faces culled";
            }
            glDisable(GL_CULL_FACE);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
    arrays->release();
}

// The arrays leave the client state as they found it: nothing enabled, unit 0 the client's, no
// buffer bound, so the immediate-mode drawing after them is untouched.
TEST_F(SurfaceArraysTest, VertexArraysLeaveNoClientStateBehind)
{
    vellmar::FrameState view;
    vellmar::reshapeView(view, surfaceWidth, surfaceHeight);
    const auto arrays = std::make_unique<vellmar::SurfaceArrays>();
    ASSERT_TRUE(arrays->loadEntryPoints(eglGetProcAddress));
    auto surface = texturedSurface(2);
    for (const bool onePass : {true, false}) {
        SCOPED_TRACE(onePass ? "one pass" : "two passes");
        surface->multitexture = onePass ? 1 : 0;
        arrays->draw(*surface);
        EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY), GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE);
        EXPECT_EQ(integerOf(GL_CLIENT_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        EXPECT_EQ(integerOf(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(integerOf(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        arrays->gl.clientActiveTexture(GL_TEXTURE1_ARB);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE);
        arrays->gl.clientActiveTexture(GL_TEXTURE0_ARB);
    }
    arrays->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A lookup that lacks one entry point leaves the feed refusing, not half loaded.
TEST(SurfaceArraysEntryPoints, AMissingEntryPointLoadsNone)
{
    vellmar::BufferEntryPoints entryPoints;
    const auto withoutSubData = [](const char* name) -> vellmar::ProcAddress {
        static int anything = 0;
        return std::string_view(name) == "glBufferSubData" ? nullptr : reinterpret_cast<vellmar::ProcAddress>(&anything);
    };
    EXPECT_FALSE(entryPoints.load(withoutSubData));
    EXPECT_EQ(entryPoints.genBuffers, nullptr);
    EXPECT_EQ(entryPoints.clientActiveTexture, nullptr);
}

} // namespace
