// Where vellmar-saver takes map1.dat and map2.dat from. A screensaver is started by a daemon in a
// working directory of its own choosing, so the maps are the ones installed with the program,
// found from its executable (platform/programLayout.h); the build tree's binary takes the build's.
#pragma once

#include "water/waterSurface.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vellmar {

// The data directory when it holds both maps as files; otherwise nothing, with the directory named
// in error and, when it holds anything under a map's name, what that is instead of a file.
std::optional<std::filesystem::path> findSaverMaps(std::string& error);

} // namespace vellmar
