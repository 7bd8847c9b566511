// Disturbed, painted and drawn water for the drawing tests.
#include "support/drawnWater.h"

#include "frame/frame.h"
#include "frame/frameState.h"
#include "support/scratchDirectory.h"

namespace vellmar::support {

// Makes repeatable water surfaces for tests and reads back what they draw. Both surface makers run
// the same fixed 24 frames of drag, so the starting motion does not depend on whether there are
// textures. paintImages then replaces the pixels of a textured surface, and pictureOf draws a
// surface and returns its pixels. All but the disturbing and the untextured surface need a current
// GL context.
void disturb(WaterSurface& surface)
{
    FrameState state;
    state.leftDrag = 1;
    for (int frame = 0; frame < 24; ++frame) {
        // The pointer moves from (-0.2, 0.3) to about (-0.775, 0.53), so each frame pokes a new
        // place.
        state.pokeX = -0.2f - 0.025f * float(frame);
        state.pokeY = 0.3f + 0.01f * float(frame);
        advanceWater(surface, state);
    }
}

std::unique_ptr<WaterSurface> texturedSurface(int meshLevel)
{
    // Static, so one empty folder serves every call.
    static const TemporaryDirectory noMaps;
    auto surface = std::make_unique<WaterSurface>(meshLevel, noMaps.path().c_str(), PassRequest::asTheBoardAllows);
    disturb(*surface);
    return surface;
}

std::unique_ptr<WaterSurface> untexturedSurface(int meshLevel)
{
    auto surface = std::make_unique<WaterSurface>(meshLevel, WithoutGraphics{});
    disturb(*surface);
    return surface;
}

void paintImages(WaterSurface& surface)
{
    std::uint8_t* floor = surface.imagePixels[refractionSlot];
    const int floorSide = surface.imageWidth[refractionSlot];
    for (int y = 0; y < floorSide; ++y) {
        for (int x = 0; x < floorSide; ++x) {
            // Rows are packed with no padding, three bytes a pixel here and four for the sky.
            std::uint8_t* p = floor + (std::size_t(y) * floorSide + x) * 3;
            p[0] = std::uint8_t(x / 4);
            p[1] = std::uint8_t(y / 4);
            p[2] = 0;
        }
    }
    std::uint8_t* sky = surface.imagePixels[reflectionSlot];
    const int skySide = surface.imageWidth[reflectionSlot];
    for (int y = 0; y < skySide; ++y) {
        for (int x = 0; x < skySide; ++x) {
            std::uint8_t* p = sky + (std::size_t(y) * skySide + x) * 4;
            p[0] = std::uint8_t(255 - y);
            p[1] = std::uint8_t(x / 2);
            p[2] = 200;
            // On a side of 256, alpha runs from 64 to 64 + 510 / 4 = 191, neither clear nor
            // opaque.
            p[3] = std::uint8_t(64 + (x + y) / 4);
        }
    }
    // Must follow both loops, since it hands the finished pixels to GL.
    surface.createTextures(floorSide);
}

std::vector<std::uint8_t> pictureOf(const WaterSurface& surface, const OffscreenContext& context)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    surface.drawSurface();
    std::vector<std::uint8_t> pixels(std::size_t(context.width()) * std::size_t(context.height()) * 4);
    context.readPixels(pixels.data());
    return pixels;
}

GLint integerOf(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace vellmar::support
