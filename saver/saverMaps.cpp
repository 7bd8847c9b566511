// The maps in the first folder that holds them.
#include "saver/saverMaps.h"

#include "files/fileKind.h"
#include "platform/utf8Text.h"

namespace vellmar {

namespace fs = std::filesystem;

std::optional<fs::path> findSaverMaps(std::initializer_list<fs::path> folders, std::string& error)
{
    std::string looked;
    std::string unusable; // the first folder with something under a map's name that is no file
    for (const fs::path& folder : folders) {
        if (folder.empty())
            continue;
        const std::string why = unusableMaps(folder);
        if (why.empty())
            return folder;
        if (unusable.empty() && holdsAnyMapFile(folder))
            unusable = "cannot use the maps in " + utf8Of(folder) + ": " + why;
        looked += (looked.empty() ? "" : " or ") + utf8Of(folder);
    }
    if (!unusable.empty())
        error = unusable;
    else
        error = "map1.dat and map2.dat are not in " + (looked.empty() ? std::string("any folder known") : looked);
    return std::nullopt;
}

} // namespace vellmar
