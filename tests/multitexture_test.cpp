// The exact-token extension test, the Matrox rule, and the entry-point lookup on a real context.
#include "render/multitexture.h"
#include "support/glFixture.h"

#include <gtest/gtest.h>

namespace vellmar {
namespace {

// Shared by the string table and by the tests on a real context. The comparison is case-sensitive,
// so the spelling matters.
constexpr const char* name = "GL_ARB_multitexture";

TEST(ExtensionListed, ExactBlankSeparatedTokens)
{
    struct Case {
        const char* extensions;
        bool listed;
    };
    // An occurrence counts when it begins at the start of the list or after a blank and is
    // followed by a blank or the end. A rejected occurrence must not end the search, as a proper
    // token may still follow.
    const Case cases[] = {
        {"GL_ARB_multitexture GL_EXT_abgr GL_EXT_bgra", true},          // first
        {"GL_EXT_abgr GL_ARB_multitexture GL_EXT_bgra", true},          // middle
        {"GL_EXT_abgr GL_EXT_bgra GL_ARB_multitexture", true},          // last
        {"GL_ARB_multitexture", true},                                  // only
        {"GL_EXT_abgr  GL_ARB_multitexture ", true},                    // blanks around
        {"GL_ARB_multitextureX GL_EXT_abgr", false},                    // longer, the name in front
        {"GL_EXT_abgr XGL_ARB_multitexture", false},                    // longer, the name at the end
        {"GL_ARB_multitexture_more GL_ARB_multitexture", true},         // found after a rejected one
        {"XGL_ARB_multitexture GL_ARB_multitexture GL_EXT_abgr", true}, // found after a rejected one
        // The second occurrence begins where the rejected first one ended, which counts as a start.
        {"GL_ARB_multitextureGL_ARB_multitexture", true},
        {"XGL_ARB_multitextureGL_ARB_multitexture GL_EXT_abgr", true},
        {"GL_ARB_multitextureGL_ARB_multitextureX", false},
        {"gl_arb_multitexture", false}, // case matters
        {"GL_ARB_multi", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.extensions == nullptr ? "(null)" : test.extensions);
        EXPECT_EQ(extensionListed(test.extensions, name), test.listed);
    }
}

TEST(ExtensionListed, NameWithABlankOrEmptyIsNeverListed)
{
    const char* const extensions = "GL_EXT_abgr GL_EXT_bgra GL_ARB_multitexture";
    // This name matches two whole neighbouring tokens, from the start of the list up to a blank,
    // so checking the ends of the match would accept it. The name itself has to be refused for
    // containing a blank.
    EXPECT_FALSE(extensionListed(extensions, "GL_EXT_abgr GL_EXT_bgra"));
    EXPECT_FALSE(extensionListed(extensions, "GL_EXT_bgra "));
    EXPECT_FALSE(extensionListed(extensions, " GL_EXT_bgra"));
    // An empty name occurs at every position of a string, so it needs its own refusal before the
    // search; below, the list is empty as well.
    EXPECT_FALSE(extensionListed(extensions, ""));
    EXPECT_FALSE(extensionListed("", ""));
}

TEST(MultitextureBlockedFor, MatroxG200AndG400Only)
{
    struct Case {
        const char* vendor;
        const char* renderer;
        bool blocked;
    };
    // Both conditions must hold: the vendor contains "Matrox" and the renderer contains "G200" or
    // "G400", at any position and in exactly this case. A G200 from another vendor is not blocked,
    // nor is another Matrox board. If either string is null the answer is false.
    const Case cases[] = {
        {"Matrox Graphics Inc.", "Matrox G400", true},
        {"Matrox Graphics Inc.", "G200 AGP", true},
        {"Matrox", "G400 DualHead", true},
        {"Matrox Graphics Inc.", "Matrox Parhelia", false},
        {"Matrox Graphics Inc.", "Matrox g400", false},
        {"NVIDIA Corporation", "G200", false},
        {"matrox", "G400", false},
        {"MATROX", "G200", false},
        {nullptr, "G400", false},
        {"Matrox", nullptr, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << (test.vendor ? test.vendor : "(null)") << " / "
                                          << (test.renderer ? test.renderer : "(null)"));
        EXPECT_EQ(multitextureBlockedFor(test.vendor, test.renderer), test.blocked);
    }
}

using MultitextureEntryPoints = support::GlTest;

// Has the signature of a real lookup such as eglGetProcAddress but knows no function.
ProcAddress lookupNothing(const char*)
{
    return nullptr;
}

TEST_F(MultitextureEntryPoints, LookedUpWhenTheContextListsTheExtension)
{
    // The form with one argument asks the current context for its list, so it needs the context
    // that the fixture provides.
    EXPECT_TRUE(extensionListed(name));
    EXPECT_FALSE(extensionListed("GL_ARB_multi"));

    // The entry points are globals that outlive a test. Clearing them first means that a non-null
    // value afterwards comes from this load and not from an earlier one.
    glActiveTextureARB = nullptr;
    glMultiTexCoord2fvARB = nullptr;
    loadMultitextureEntryPoints(eglGetProcAddress);
    EXPECT_NE(glActiveTextureARB, nullptr);
    EXPECT_NE(glMultiTexCoord2fvARB, nullptr);
    EXPECT_TRUE(multitextureEntryPointsLoaded());
}

TEST_F(MultitextureEntryPoints, LookupThatFindsNothingLeavesThemNull)
{
    glActiveTextureARB = nullptr;
    glMultiTexCoord2fvARB = nullptr;
    // A failed lookup is no error in itself: the pointers stay null, and callers find out through
    // multitextureEntryPointsLoaded, which must be asked before calling through them.
    loadMultitextureEntryPoints(lookupNothing);
    EXPECT_EQ(glActiveTextureARB, nullptr);
    EXPECT_EQ(glMultiTexCoord2fvARB, nullptr);
    EXPECT_FALSE(multitextureEntryPointsLoaded());
}

} // namespace
} // namespace vellmar
