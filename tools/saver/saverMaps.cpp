// The maps beside the executable, and the surface built from them.
#include "tools/saver/saverMaps.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <vector>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

bool holdsMaps(const fs::path& directory)
{
    std::error_code ignored;
    return fs::is_regular_file(directory / "map1.dat", ignored) && fs::is_regular_file(directory / "map2.dat", ignored);
}

std::vector<fs::path> candidates()
{
    std::error_code failure;
    const fs::path self = fs::read_symlink("/proc/self/exe", failure);
    if (failure)
        return {};
    const fs::path here = self.parent_path();
    // The installed data from the installed hack folder, then from a bin/ beside share/.
    std::vector<fs::path> directories = {(here / VELLMAR_SAVER_DATA_FROM_EXE).lexically_normal(),
                                         (here / "../share/vellmar").lexically_normal()};
    std::error_code ignored;
    if (fs::equivalent(here, VELLMAR_BUILD_BIN_DIR, ignored))
        directories.emplace_back(VELLMAR_BUILD_DATA_DIR);
    return directories;
}

} // namespace

std::optional<fs::path> findSaverMaps(std::string& error)
{
    const std::vector<fs::path> directories = candidates();
    std::string tried;
    for (const fs::path& directory : directories) {
        if (holdsMaps(directory))
            return directory;
        tried += (tried.empty() ? "" : " or ") + directory.string();
    }
    error = "map1.dat and map2.dat are not in " + (tried.empty() ? std::string("any data directory") : tried);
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
