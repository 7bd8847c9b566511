// Where a screensaver takes map1.dat and map2.dat from. A screensaver is started by a daemon (or
// Windows) in a working directory of its own choosing, so the maps are the ones installed with
// it, in folders each saver names: vellmar-saver its data folder, found from its executable
// (platform/programLayout.h); vellmar.scr the folder beside it and its installation's.
#pragma once

#include "water/waterSurface.h"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace vellmar {

// The first of folders that holds both maps as files (an empty path is passed over); otherwise
// nothing, with error naming the first folder that holds something else under a map's name and
// what that is, or else the folders looked in.
std::optional<std::filesystem::path> findSaverMaps(std::initializer_list<std::filesystem::path> folders,
                                                   std::string& error);

} // namespace vellmar
