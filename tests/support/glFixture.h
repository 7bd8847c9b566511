// Tests on real OpenGL: a compatibility context on Mesa's surfaceless EGL platform (llvmpipe),
// no X server. Without a context the tests fail and say why; they never skip.
#pragma once

#include "offscreen/offscreenContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellmar::support {

class GlTest : public testing::Test {
protected:
    static constexpr int surfaceWidth = 256;
    static constexpr int surfaceHeight = 256;

    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<OffscreenContext> context;
};

} // namespace vellmar::support
