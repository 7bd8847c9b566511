// The installed maps.
#include "saver/saverMaps.h"

#include "files/fileKind.h"
#include "platform/programLayout.h"

namespace vellmar {

namespace fs = std::filesystem;

std::optional<fs::path> findSaverMaps(std::string& error)
{
    const fs::path directory = dataDirectory(thisProgram, executablePath());
    const std::string why = unusableMaps(directory);
    if (why.empty())
        return directory;
    error = holdsAnyMapFile(directory) ? "cannot use the maps in " + directory.string() + ": " + why
                                       : "map1.dat and map2.dat are not in " + directory.string();
    return std::nullopt;
}

} // namespace vellmar
