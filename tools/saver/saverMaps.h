// Where vellmar-saver takes map1.dat and map2.dat from. A screensaver is started by a daemon in a
// working directory of its own choosing, so the maps are the ones installed with the program,
// found from its executable (frame/programLayout.h); the build tree's binary takes the build's.
#pragma once

#include "water/waterSurface.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vellmar {

// The data directory when it holds both maps; otherwise nothing, with the directory named in error.
std::optional<std::filesystem::path> findSaverMaps(std::string& error);

// The surface with its images read from maps and its graphics set up in the current context; none
// when a map is not read whole, with each bad file, the directory and why in error: a saver that
// drew a floor it could not read would hide a broken installation behind black water.
std::unique_ptr<WaterSurface> loadSaverSurface(const std::filesystem::path& maps, int meshLevel, std::string& error);

} // namespace vellmar
