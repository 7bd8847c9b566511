// The fixed GL state and the two texture objects, with the fixed names 1 (reflection) and
// 2 (refraction), bound without asking the GL for names.
#include "board/drawingPath.h"
#include "render/multitexture.h"
#include "render/textureNames.h"
#include "water/waterSurface.h"

#include <GL/gl.h>

namespace vellmar {

namespace {

constexpr GLint defaultMaxTextureSize = 1024; // kept when the query writes nothing

GLint maxTextureSize()
{
    GLint size = defaultMaxTextureSize;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

void setLinearFiltering()
{
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

} // namespace

void WaterSurface::setupGraphics(PassRequest passes)
{
    choosePasses(passes);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);

    createTextures(maxTextureSize());
}

void WaterSurface::choosePasses(PassRequest passes)
{
    const Board board = currentBoard();
    if (multitextureBlockedFor(board))
        multitextureBlocked = 1;
    // Without both entry points, the one-pass path would call a null pointer: two passes instead.
    multitexture = drawsInOnePass(board, passes) && multitextureEntryPointsLoaded() ? 1 : 0;
}

// Both files again, as at start-up: the floor's buffer may hold its reduction from the last upload.
void WaterSurface::reloadImages(const char* folder)
{
    loadImages(folder);
    createTextures(maxTextureSize());
}

// Internal formats by name: desktop GL takes the component counts 3 and 4 as the same formats,
// WebGL refuses them.
void WaterSurface::createTextures(std::int32_t maxTextureSize)
{
    glBindTexture(GL_TEXTURE_2D, reflectionTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, imageWidth[reflectionSlot], imageHeight[reflectionSlot], 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, imagePixels[reflectionSlot]);
    setLinearFiltering();

    glBindTexture(GL_TEXTURE_2D, refractionTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One reduction step only: whatever the limit below the full size, the floor goes up at a quarter.
    if (maxTextureSize < imageWidth[refractionSlot]) {
        shrinkImage(refractionSlot);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, imageWidth[refractionSlot] >> 2, imageHeight[refractionSlot] >> 2, 0,
                     GL_RGB, GL_UNSIGNED_BYTE, imagePixels[refractionSlot]);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, imageWidth[refractionSlot], imageHeight[refractionSlot], 0, GL_RGB,
                     GL_UNSIGNED_BYTE, imagePixels[refractionSlot]);
    }
    setLinearFiltering();
}

void WaterSurface::deleteTextures()
{
    const GLuint names[] = {reflectionTexture, refractionTexture};
    glDeleteTextures(2, names);
}

} // namespace vellmar
