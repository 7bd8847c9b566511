// The installed maps, and the surface built from them.
#include "tools/saver/saverMaps.h"

#include "frame/programLayout.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

bool holdsMaps(const fs::path& directory)
{
    std::error_code ignored;
    return fs::is_regular_file(directory / "map1.dat", ignored) && fs::is_regular_file(directory / "map2.dat", ignored);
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

WaterSurface* createSurfaceFrom(const fs::path& maps, int meshLevel)
{
    // The surface reads its images from the working directory.
    const int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool entered = chdir(maps.c_str()) == 0;
    WaterSurface* surface = createSurface(meshLevel);
    if (entered && previous >= 0) {
        // Nothing of the saver reads the working directory later: a failure only leaves it in maps.
        [[maybe_unused]] const int back = fchdir(previous);
    }
    if (previous >= 0)
        close(previous);
    return surface;
}

} // namespace vellmar
