// What a screensaver does before its first frame, whatever window system it draws through: the
// board classified and the drawing path chosen as the demo chooses them, and the surface built
// from the maps of a folder, refused when a map cannot be read whole.
#pragma once

#include "frame/frameState.h"
#include "render/multitexture.h"
#include "water/waterSurface.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vellmar {

// Classifies the current context's board, loads the multitexture entry points through lookup
// where the demo would draw in one pass, and returns the mesh level. A saver draws on whatever
// window it has, at that window's size, so no board counts as fullscreen-only.
int prepareForBoard(FrameState& state, EntryPointLookup lookup);

// The surface with its images read from maps and its graphics set up in the current context;
// none when a map is not read whole, with each bad file, the folder and why in error: a saver
// that drew a floor it could not read would hide a broken installation behind black water.
std::unique_ptr<WaterSurface> loadSaverSurface(const std::filesystem::path& maps, int meshLevel, std::string& error);

} // namespace vellmar
