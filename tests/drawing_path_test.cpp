// One pass or two from the board and the options: the Matrox rule, the decision over boards and
// requests, and the surface's set-up recording it, with the strings of a real context.
#include "board/drawingPath.h"
#include "render/multitexture.h"
#include "support/glFixture.h"
#include "water/waterSurface.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

namespace vellmar {
namespace {

// Runs tables of hand-written boards through multitextureBlockedFor and drawsInOnePass as plain
// tests, then uses the GlTest fixture for what depends on a live context. There, currentBoard is
// compared with glGetString, and a WaterSurface is read back after prepareGraphics and again after
// choosePasses. This constant is an extension string that by itself permits one pass, so in the
// table rows using it only the vendor, renderer or request can lead to two.
constexpr const char* multitextureOnly = "GL_ARB_multitexture";

// The rows pin a case-sensitive match on both strings: "Matrox" with "G400 DualHead" is blocked,
// while "matrox" with "G400" and "Matrox Graphics Inc." with "Matrox g400" are not. A G200 from
// another vendor stays unblocked, and a null vendor or renderer must give false.
TEST(MultitextureBlockedFor, MatroxG200AndG400Only)
{
    struct Case {
        const char* vendor;
        const char* renderer;
        bool blocked;
    };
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
        EXPECT_EQ(multitextureBlockedFor(Board{test.vendor, test.renderer, multitextureOnly}), test.blocked);
    }
}

// The extension has to match as a whole word: "GL_ARB_multitexture_more" contains the wanted name,
// so a bare substring search would wrongly answer true. The two Parhelia rows differ only in the
// request, showing that asking for two passes wins over a board that could do one.
TEST(DrawsInOnePass, TheExtensionNoBlockAndNoRequestForTwo)
{
    struct Case {
        const char* what;
        Board board;
        PassRequest request;
        bool onePass;
    };
    const Case cases[] = {
        {"the extension listed", {"Mesa", "llvmpipe", "GL_EXT_abgr GL_ARB_multitexture"},
         PassRequest::asTheBoardAllows, true},
        {"two passes asked for", {"Mesa", "llvmpipe", "GL_EXT_abgr GL_ARB_multitexture"}, PassRequest::twoPasses,
         false},
        {"not listed", {"Mesa", "llvmpipe", "GL_EXT_abgr"}, PassRequest::asTheBoardAllows, false},
        {"only a longer name", {"Mesa", "llvmpipe", "GL_ARB_multitexture_more"}, PassRequest::asTheBoardAllows,
         false},
        {"no extension string", {"Mesa", "llvmpipe", nullptr}, PassRequest::asTheBoardAllows, false},
        {"a Matrox G400", {"Matrox Graphics Inc.", "Matrox G400", multitextureOnly}, PassRequest::asTheBoardAllows,
         false},
        {"a Matrox G200", {"Matrox Graphics Inc.", "G200 AGP", multitextureOnly}, PassRequest::asTheBoardAllows,
         false},
        {"another Matrox", {"Matrox Graphics Inc.", "Matrox Parhelia", multitextureOnly},
         PassRequest::asTheBoardAllows, true},
        {"another Matrox, two asked for", {"Matrox Graphics Inc.", "Matrox Parhelia", multitextureOnly},
         PassRequest::twoPasses, false},
        {"no strings at all", {}, PassRequest::asTheBoardAllows, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drawsInOnePass(c.board, c.request), c.onePass);
    }
}

using DrawingPath = support::GlTest;

// Makes the comparisons below go by content instead of by pointer, and gives null a printable
// form, since building a std::string from a null pointer is undefined. Two nulls therefore compare
// equal.
std::string text(const char* string)
{
    return string != nullptr ? string : "(null)";
}

TEST_F(DrawingPath, CurrentBoardIsTheContextsStrings)
{
    const Board board = currentBoard();
    EXPECT_EQ(text(board.vendor), text(reinterpret_cast<const char*>(glGetString(GL_VENDOR))));
    EXPECT_EQ(text(board.renderer), text(reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    EXPECT_EQ(text(board.extensions), text(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))));
    EXPECT_TRUE(drawsInOnePass(board, PassRequest::asTheBoardAllows)) << "llvmpipe lists GL_ARB_multitexture";
}

// The surface's flag is the decision for its context: one pass as the board allows, two when
// asked for; neither request blocks anything on llvmpipe.
TEST_F(DrawingPath, TheSurfaceRecordsTheDecision)
{
    // Ends the test at once on failure, because the expectations of 1 below presuppose usable
    // multitexture.
    ASSERT_TRUE(multitextureEntryPointsLoaded());
    struct Case {
        PassRequest request;
        int multitexture;
    };
    for (const Case c : {Case{PassRequest::asTheBoardAllows, 1}, Case{PassRequest::twoPasses, 0}}) {
        SCOPED_TRACE(c.multitexture ? "as the board allows" : "two passes asked for");
        // A new surface for each case, so a flag set by the first cannot carry over into the
        // second.
        const std::unique_ptr<WaterSurface> surface(createSurface(2, WithoutGraphics{}));
        surface->prepareGraphics(c.request);
        EXPECT_EQ(surface->multitexture, c.multitexture);
        EXPECT_EQ(surface->multitextureBlocked, 0);
        // Matters most in the second case, where the flag must go from 0 back to 1: a later choice
        // replaces the one made during set-up.
        surface->choosePasses(PassRequest::asTheBoardAllows);
        EXPECT_EQ(surface->multitexture, 1) << "the benchmarks' switch back to one pass";
    }
}

} // namespace
} // namespace vellmar
