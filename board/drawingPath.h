// One pass or two: whether the surface is drawn in one pass with two texture units or in two
// single-texture passes. The one decision every front end takes (the demo and the page, the
// savers, vellmar-render, the benchmarks) and the surface's set-up records in its multitexture
// flag: a function of the board and of what the front end's options ask.
#pragma once

namespace vellmar {

// What the GL says of the board it draws on; a null string holds nothing.
struct Board {
    const char* vendor = nullptr;     // GL_VENDOR
    const char* renderer = nullptr;   // GL_RENDERER
    const char* extensions = nullptr; // GL_EXTENSIONS, blank-separated names
};

// The current GL context's strings.
Board currentBoard();

// What the front end's options ask of the drawing path.
enum class PassRequest {
    asTheBoardAllows, // one pass wherever the board can: the demo, the savers, vellmar-render --passes 1
    twoPasses,        // two passes on any board: vellmar-render --passes 2, the page's ?passes=2
};

// Matrox G200 and G400 boards list GL_ARB_multitexture but are never drawn in one pass.
bool multitextureBlockedFor(const Board& board);

// One pass where the board lists GL_ARB_multitexture as one of its extensions, is no Matrox G200
// or G400, and two passes are not asked for.
bool drawsInOnePass(const Board& board, PassRequest request);

} // namespace vellmar
