// The installed maps.
#include "tools/saver/saverMaps.h"

#include "frame/programLayout.h"

#include <system_error>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

// Accepts a single candidate, the data directory derived from the executable's path, and only when
// both map files are regular files there; otherwise the caller gets nothing and an error naming
// that directory.
bool holdsMaps(const fs::path& directory)
{
    // With an error code passed, an unreadable directory yields false instead of throwing.
    std::error_code ignored;
    return fs::is_regular_file(directory / refractionFileName, ignored)
        && fs::is_regular_file(directory / reflectionFileName, ignored);
}

} // namespace

std::optional<fs::path> findSaverMaps(std::string& error)
{
    const fs::path directory = dataDirectory(thisProgram, executablePath());
    if (holdsMaps(directory))
        return directory;
    error = "map1.dat and map2.dat are not in " + directory.string();
    return std::nullopt;
}

} // namespace vellmar
