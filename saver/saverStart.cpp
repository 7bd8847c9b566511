// The board and the surface of a screensaver.
#include "saver/saverStart.h"

#include "board/classify.h"
#include "board/drawingPath.h"
#include "board/startupReport.h"
#include "platform/utf8Text.h"

namespace vellmar {

int prepareForBoard(FrameState& state, EntryPointLookup lookup)
{
    const Board board = currentBoard();
    const bool hardwareTnL = classifyRenderer(board.vendor, board.renderer, state);
    // Set after classifyRenderer, which is handed state too, so that this value is the one that
    // stands.
    state.fullscreenOnlyBoard = 0;
    // The same request goes to prepareGraphics in loadSaverSurface; call this function first,
    // since it also yields the mesh level.
    if (drawsInOnePass(board, PassRequest::asTheBoardAllows))
        loadMultitextureEntryPoints(lookup);
    return machineClassFor(hardwareTnL, state.softwareRenderer).meshLevel;
}

std::unique_ptr<WaterSurface> loadSaverSurface(const std::filesystem::path& maps, int meshLevel, std::string& error)
{
    std::unique_ptr<WaterSurface> surface(createSurface(meshLevel, WithoutGraphics{}));
    std::string problems;
    const std::string folder = utf8Of(maps);
    // The images are read before any graphics are set up, so a bad map returns early and the
    // unique_ptr frees the surface.
    if (!surface->readImages(folder.c_str(), problems)) {
        error = "cannot use the maps in " + folder + ": " + problems;
        return nullptr;
    }
    surface->prepareGraphics(PassRequest::asTheBoardAllows);
    return surface;
}

} // namespace vellmar
