// The surface's GL set-up on a real offscreen context: the fixed state it leaves, both texture
// objects, the texture-size decision, and two passes where the entry points are missing.
#include "render/multitexture.h"
#include "render/textureNames.h"
#include "support/glFixture.h"
#include "support/gzipFiles.h"
#include "support/quietSurface.h"
#include "support/scratchDirectory.h"
#include "water/waterSurface.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace vellmar {
namespace {

// The cast comes first so that the whole product is worked out in std::size_t: 1024 x 1024 x 3 =
// 3145728 bytes.
constexpr std::size_t refractionBytes = std::size_t(refractionSide) * refractionSide * 3;

// Every test starts in an empty working directory: no image files unless the test writes them.
class GraphicsSetup : public support::GlTest {
protected:
    // The surface loads its images while it is being built, so a test that wants a floor image
    // writes map1.dat into scratch before calling this.
    std::unique_ptr<WaterSurface> construct(int level) { return support::quietSurface(level, scratch.path()); }

    support::TemporaryDirectory scratch; // the maps folder: empty unless a test writes map files
};

// A query that GL rejects leaves its field at 0, which matches neither an expected size nor
// GL_LINEAR.
struct TextureLevel {
    GLint width = 0;
    GLint height = 0;
    GLint alphaBits = 0;
    GLint magFilter = 0;
    GLint minFilter = 0;
};

// Binds the texture to read it back; callers that care about the binding check it first.
TextureLevel textureLevel(GLuint name)
{
    TextureLevel level;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level.height);
    // GL reports the alpha bits it really stores, so 0 means the texture has no alpha channel.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &level.alphaBits);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &level.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &level.minFilter);
    return level;
}

// The side must be that of the uploaded level: glGetTexImage writes the whole level whatever the
// vector holds. For 256 that is 256 x 256 x 3 = 196608 bytes. The texture stays bound afterwards.
std::vector<std::uint8_t> refractionTexturePixels(int side)
{
    std::vector<std::uint8_t> pixels(std::size_t(side) * side * 3);
    glBindTexture(GL_TEXTURE_2D, refractionTexture);
    // GL pads rows to a multiple of four bytes by default, while the vector has no room for
    // padding. Rows of 256 x 3 = 768 bytes need none, but a side such as 255 would.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// For states that are a single integer, as GL writes as many values as the state has. The -1
// remains when GL rejects the name, and no caller expects that value.
GLint integerState(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(GraphicsSetup, LeavesTheFixedGlState)
{
    const auto surface = construct(2);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integerState(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(integerState(GL_SHADE_MODEL), GL_SMOOTH);
    // GL starts with an alignment of 4, so a 1 here has to come from a call.
    EXPECT_EQ(integerState(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // This must run before anything calls textureLevel, which binds another texture. It also fixes
    // the order of creation: the refraction texture is the one left bound.
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), GLint(refractionTexture));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GraphicsSetup, CreatesBothTextureObjects)
{
    const auto surface = construct(2);
    // A name counts as a texture only once it has been bound, so a name that was merely generated
    // fails here.
    ASSERT_TRUE(glIsTexture(reflectionTexture));
    ASSERT_TRUE(glIsTexture(refractionTexture));

    const TextureLevel reflection = textureLevel(reflectionTexture);
    EXPECT_EQ(reflection.width, reflectionSide);
    EXPECT_EQ(reflection.height, reflectionSide);
    // The driver chooses how many alpha bits it keeps, so only their presence is checked.
    EXPECT_GT(reflection.alphaBits, 0) << "four components";
    EXPECT_EQ(reflection.magFilter, GL_LINEAR);
    // GL's default minification filter expects mipmaps, and a texture with level 0 alone would be
    // incomplete under it.
    EXPECT_EQ(reflection.minFilter, GL_LINEAR);

    const TextureLevel refraction = textureLevel(refractionTexture);
    EXPECT_EQ(refraction.width, refractionSide);
    EXPECT_EQ(refraction.height, refractionSide);
    EXPECT_EQ(refraction.alphaBits, 0) << "three components";
    EXPECT_EQ(refraction.magFilter, GL_LINEAR);
    EXPECT_EQ(refraction.minFilter, GL_LINEAR);
}

// A floor image whose every 4 x 4 block is one colour, so its reduction is known exactly.
std::vector<std::uint8_t> blockyFloor()
{
    std::vector<std::uint8_t> stored(refractionBytes);
    for (int row = 0; row < refractionSide; ++row) {
        for (int column = 0; column < refractionSide; ++column) {
            std::uint8_t* pixel = &stored[(std::size_t(row) * refractionSide + column) * 3];
            pixel[0] = std::uint8_t(row / 4);      // blue
            pixel[1] = std::uint8_t(column / 4);   // green
            // Red is one more than blue, so that a swap of the two shows up. In rows 1020 to 1023
            // the sum is 256 and wraps to 0 in the byte.
            pixel[2] = std::uint8_t(row / 4 + 1);  // red
        }
    }
    return stored;
}

TEST_F(GraphicsSetup, TextureSizeLimitBelowTheFloorImageUploadsAQuarter)
{
    ASSERT_TRUE(support::writeGzipFile(scratch.path() / "map1.dat", support::imageHeader(3), blockyFloor()));
    for (const int limit : {512, 256}) {
        SCOPED_TRACE(limit);
        // Each limit needs a fresh surface, because the reduction overwrites the start of the slot
        // and a second call would begin from reduced pixels.
        auto surface = construct(2);
        surface->createTextures(limit);
        const TextureLevel refraction = textureLevel(refractionTexture);
        EXPECT_EQ(refraction.width, 256) << "one reduction step, never 512";
        EXPECT_EQ(refraction.height, 256);
        EXPECT_EQ(textureLevel(reflectionTexture).width, reflectionSide);
        // The recorded size stays that of the loaded image, even though the texture is now 256
        // pixels wide.
        EXPECT_EQ(surface->imageWidth[refractionSlot], refractionSide);
        EXPECT_EQ(surface->imageHeight[refractionSlot], refractionSide);

        // The upload is the reduced image at the start of the slot: block (a, b) of the floor,
        // loaded as red a + 1, green b, blue a, became pixel (a, b).
        const std::vector<std::uint8_t> uploaded = refractionTexturePixels(256);
        const std::uint8_t* slot = surface->imagePixels[refractionSlot];
        // The uploaded vector sets the length, so only the first 196608 bytes of the larger slot
        // are compared.
        EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), slot));
        // Row 1, column 2 starts at byte (256 + 2) x 3 = 774. It comes from floor rows 4 to 7 and
        // columns 8 to 11, stored as blue 1, green 2, red 2 and loaded as red 2, green 2, blue 1.
        const std::uint8_t* blockOneTwo = slot + (std::size_t(1) * 256 + 2) * 3;
        EXPECT_EQ(blockOneTwo[0], 2);
        EXPECT_EQ(blockOneTwo[1], 2);
        EXPECT_EQ(blockOneTwo[2], 1);
    }
}

TEST_F(GraphicsSetup, TextureSizeLimitOfTheFloorImageOrMoreUploadsItWhole)
{
    ASSERT_TRUE(support::writeGzipFile(scratch.path() / "map1.dat", support::imageHeader(3), blockyFloor()));
    auto surface = construct(2);
    const std::uint8_t* slot = surface->imagePixels[refractionSlot];
    // A copy, since the slot itself may be written by the calls below and could not then serve as
    // its own reference.
    const std::vector<std::uint8_t> loaded(slot, slot + refractionBytes);
    // The first limit equals the image's side and pins the boundary: only a smaller limit reduces.
    // One surface serves both because the slot is left alone.
    for (const int limit : {1024, 16384}) {
        SCOPED_TRACE(limit);
        surface->createTextures(limit);
        const TextureLevel refraction = textureLevel(refractionTexture);
        EXPECT_EQ(refraction.width, refractionSide);
        EXPECT_EQ(refraction.height, refractionSide);
        EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), slot)) << "the slot's pixels are unchanged";
        const std::vector<std::uint8_t> uploaded = refractionTexturePixels(refractionSide);
        EXPECT_TRUE(uploaded == loaded);
    }
}

TEST_F(GraphicsSetup, MissingEntryPointsGiveTwoPasses)
{
    const auto active = glActiveTextureARB;
    const auto coordinates = glMultiTexCoord2fvARB;
    ASSERT_NE(active, nullptr);
    ASSERT_NE(coordinates, nullptr);
    struct Case {
        PFNGLACTIVETEXTUREARBPROC active;
        PFNGLMULTITEXCOORD2FVARBPROC coordinates;
        int multitexture;
    };
    // The entry points are global, and the full pair comes last so that the finished loop leaves
    // both as it found them. One pointer without the other counts as none.
    const Case cases[] = {
        {nullptr, nullptr, 0},
        {active, nullptr, 0},
        {nullptr, coordinates, 0},
        {active, coordinates, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "active " << (test.active != nullptr) << ", coordinates "
                                          << (test.coordinates != nullptr));
        // Both pointers are set before construction, which is when the surface decides on its
        // passes.
        glActiveTextureARB = test.active;
        glMultiTexCoord2fvARB = test.coordinates;
        const auto surface = construct(2);
        EXPECT_EQ(surface->multitexture, test.multitexture);
        // Missing entry points are not recorded as a block; the field stays 0 in all four cases.
        EXPECT_EQ(surface->multitextureBlocked, 0);
    }
}

} // namespace
} // namespace vellmar
