// Where vellmar-render takes map1.dat and map2.dat from: the directory named with --maps, else the
// current directory, else the build tree's or the installation's data directory; the first whose
// maps are read whole. When the current directory holds map files that cannot be used, why not.
#pragma once

#include "water/waterSurface.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vellmar {

struct MapsLocation {
    std::optional<std::filesystem::path> directory; // as given; empty when no directory has both maps whole
    std::string error;                              // why there is no directory
    std::string unusedHere;                         // why the current directory's map files are passed over
};

// How the maps are read: refused unless whole, or as the demo reads them, its console lines
// naming what is wrong and the rest drawn black.
enum class MapsReading { wholeOnly, asTheDemo };

// Reads both maps into surface's image slots from the first directory that holds them whole (any
// directory that holds both as files, read asTheDemo).
MapsLocation loadMaps(const std::string& requested, const std::string& dataDirectory, MapsReading reading,
                      WaterSurface& surface);

} // namespace vellmar
