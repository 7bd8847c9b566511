// The offscreen GL fixture: a fresh context per test, so GL state never leaks between tests.
#include "support/glFixture.h"

#include "render/multitexture.h"

namespace vellmar::support {

void GlTest::SetUp()
{
    context = std::make_unique<OffscreenContext>();
    ASSERT_TRUE(context->open(surfaceWidth, surfaceHeight)) << context->failure();
    glActiveTextureARB = nullptr;
    glMultiTexCoord2fvARB = nullptr;
    loadMultitextureEntryPoints(eglGetProcAddress);
}

void GlTest::TearDown()
{
    context.reset();
    glActiveTextureARB = nullptr;
    glMultiTexCoord2fvARB = nullptr;
}

} // namespace vellmar::support
