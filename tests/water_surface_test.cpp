// The water surface's construction and release on a real offscreen GL context: the flags and
// fields construction sets up, the texture names release deletes, and running out of memory.
#include "render/textureNames.h"
#include "support/glFixture.h"
#include "support/quietSurface.h"
#include "support/scratchDirectory.h"
#include "water/waterSurface.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>

namespace vellmar {
namespace {

constexpr std::size_t reflectionBytes = std::size_t(reflectionSide) * reflectionSide * 4;
constexpr std::size_t refractionBytes = std::size_t(refractionSide) * refractionSide * 3;

// Every test starts in an empty working directory: no image files unless the test writes them.
class Surface : public support::GlTest {
protected:
    std::unique_ptr<WaterSurface> construct(int level) { return support::quietSurface(level, scratch.path()); }

    support::TemporaryDirectory scratch; // the maps folder: empty unless a test writes map files
};

bool allZero(const std::uint8_t* bytes, std::size_t count)
{
    return std::all_of(bytes, bytes + count, [](std::uint8_t b) { return b == 0; });
}

bool heightsAllZero(const WaterSurface& surface)
{
    for (int r = 0; r < fieldSize; ++r)
        for (int c = 0; c < fieldSize; ++c)
            if (surface.heightA[r][c] != 0 || surface.heightB[r][c] != 0 || surface.smoothHeight[r][c] != 0)
                return false;
    return true;
}

TEST_F(Surface, ConstructionAtEachLevel)
{
    struct Case {
        int level;
        int denseMesh, sparseDraw;
    };
    for (const Case test : {Case{0, 1, 1}, Case{1, 0, 0}, Case{2, 1, 0}, Case{7, 1, 0}}) {
        SCOPED_TRACE(test.level);
        const auto surface = construct(test.level);
        EXPECT_EQ(surface->denseMesh, test.denseMesh);
        EXPECT_EQ(surface->sparseDraw, test.sparseDraw);
        EXPECT_EQ(surface->olderHeight, &surface->heightA);
        EXPECT_EQ(surface->newerHeight, &surface->heightB);
        EXPECT_EQ(surface->phase, 0);
        EXPECT_TRUE(heightsAllZero(*surface));
        EXPECT_EQ(surface->texturesReady, 1);
        EXPECT_EQ(surface->multitexture, 1) << "llvmpipe lists GL_ARB_multitexture";
        EXPECT_EQ(surface->multitextureBlocked, 0);
        EXPECT_EQ(surface->imageWidth[reflectionSlot], reflectionSide);
        EXPECT_EQ(surface->imageHeight[reflectionSlot], reflectionSide);
        EXPECT_EQ(surface->imageWidth[refractionSlot], refractionSide);
        EXPECT_EQ(surface->imageHeight[refractionSlot], refractionSide);
        ASSERT_NE(surface->imagePixels[reflectionSlot], nullptr);
        ASSERT_NE(surface->imagePixels[refractionSlot], nullptr);
        EXPECT_TRUE(allZero(surface->imagePixels[reflectionSlot], reflectionBytes));
        EXPECT_TRUE(allZero(surface->imagePixels[refractionSlot], refractionBytes));
    }
}

TEST_F(Surface, DestructionDeletesBothTextureNames)
{
    auto surface = construct(2);
    ASSERT_TRUE(glIsTexture(reflectionTexture));
    ASSERT_TRUE(glIsTexture(refractionTexture));
    surface.reset();
    EXPECT_FALSE(glIsTexture(reflectionTexture));
    EXPECT_FALSE(glIsTexture(refractionTexture));
}

// ---- Out of memory ---------------------------------------------------------------------------

// Caps the address space at what the process maps now, so the next sizeable allocation fails.
void capAddressSpace()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t mapped = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    const rlimit limit{mapped, mapped};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(0); // a zero status fails the expectation below
}

bool failedWithStatus(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

constexpr const char* outOfMemoryMessage = "not enough memory for the water surface";

// Allocation fails before any GL call, so these need no context.
TEST(SurfaceDeathTest, NoMemoryForTheRecord)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            capAddressSpace();
            createSurface(2, workingFolder, PassRequest::asTheBoardAllows);
        },
        failedWithStatus, outOfMemoryMessage);
}

TEST(SurfaceDeathTest, NoMemoryForTheImages)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* storage = ::operator new(sizeof(WaterSurface));
            capAddressSpace();
            new (storage) WaterSurface(2, workingFolder, PassRequest::asTheBoardAllows);
        },
        failedWithStatus, outOfMemoryMessage);
}

} // namespace
} // namespace vellmar
