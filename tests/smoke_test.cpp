/*
 * Brings up the water surface on a real GL context, then steps, meshes and draws one frame.
 */
#include "support/glFixture.h"
#include "water/waterSurface.h"
#include "render/multitexture.h"

using vellmar::testing::GlTest;

TEST_F(GlTest, ConstructsAndDraws)
{
    vellmar::WaterSurface surface(2);
    EXPECT_EQ(surface.texturesReady, 1);
    EXPECT_EQ(surface.multitexture, 1);
    surface.step();
    surface.updateMesh();
    surface.drawSurface();
}
