// Where vellmar-render takes map1.dat and map2.dat from: the directory named with --maps, else the
// current directory, else the build tree's or the installation's data directory; and, when the
// current directory holds map files that cannot be used, why not.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vellmar {

struct MapsLocation {
    std::optional<std::filesystem::path> directory; // as given; empty when no directory has both maps
    std::string error;                              // why there is no directory
    std::string unusedHere;                         // why the current directory's map files are passed over
};

MapsLocation locateMaps(const std::string& requested, const std::string& dataDirectory);

// What keeps path from being read as a map, e.g. "a named pipe"; empty for a regular file or a
// link to one, and "missing" when there is nothing at path.
std::string unusableAs(const std::filesystem::path& path);

} // namespace vellmar
