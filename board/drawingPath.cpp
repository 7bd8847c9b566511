// The drawing path from the board's strings: the extension test and the Matrox rule.
#include "board/drawingPath.h"

#include "board/classify.h"
#include "render/multitexture.h"

#include <GL/gl.h>

namespace vellmar {

Board currentBoard()
{
    const auto text = [](GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); };
    return {text(GL_VENDOR), text(GL_RENDERER), text(GL_EXTENSIONS)};
}

bool multitextureBlockedFor(const Board& board)
{
    return contains(board.vendor, "Matrox") && (contains(board.renderer, "G200") || contains(board.renderer, "G400"));
}

bool drawsInOnePass(const Board& board, PassRequest request)
{
    return request != PassRequest::twoPasses && extensionListed(board.extensions, multitextureExtension)
        && !multitextureBlockedFor(board);
}

} // namespace vellmar
