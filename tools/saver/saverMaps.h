// Where vellmar-saver takes map1.dat and map2.dat from. A screensaver is started by a daemon in a
// working directory of its own choosing, so the maps are found relative to the executable: the
// installed share/vellmar, else, for the binary built in the build tree, its run/ directory.
#pragma once

#include "water/waterSurface.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vellmar {

// The first of the directories above that holds both maps; otherwise nothing, with the
// directories looked in named in error.
std::optional<std::filesystem::path> findSaverMaps(std::string& error);

// The surface, its images read from maps; the working directory is the same afterwards.
WaterSurface* createSurfaceFrom(const std::filesystem::path& maps, int meshLevel);

} // namespace vellmar
