// The choice of the maps directory, and the reasons for passing over a directory's maps.
#include "programs/render/mapsLocation.h"

#include "files/fileKind.h"

#include <system_error>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

// Why a directory's maps cannot be used: "map1.dat is a named pipe; map2.dat is missing" when
// they are not both files (which are never opened, as a pipe would keep the reader waiting),
// else what reading them into surface came to. Empty when both were read whole.
struct MapsVerdict {
    bool bothFiles = false;
    std::string why;
};

MapsVerdict judge(const fs::path& directory, MapsReading reading, WaterSurface& surface)
{
    MapsVerdict verdict;
    verdict.why = unusableMaps(directory);
    verdict.bothFiles = verdict.why.empty();
    if (verdict.bothFiles && reading == MapsReading::asTheDemo)
        surface.loadImages(directory.c_str());
    else if (verdict.bothFiles)
        surface.readImages(directory.c_str(), verdict.why);
    return verdict;
}

// The directory named with --maps: it must exist and hold both maps whole.
MapsLocation loadRequested(const std::string& requested, MapsReading reading, WaterSurface& surface)
{
    MapsLocation location;
    const std::string option = "--maps " + requested + ": ";
    std::error_code failure;
    const fs::file_status status = fs::status(requested, failure);
    if (status.type() == fs::file_type::not_found) {
        location.error = option + "there is no such directory to read map1.dat and map2.dat from";
        return location;
    }
    if (failure) {
        location.error = option + failure.message();
        return location;
    }
    if (!fs::is_directory(status)) {
        location.error = option + "not a directory; name the directory that holds map1.dat and map2.dat";
        return location;
    }
    const MapsVerdict verdict = judge(requested, reading, surface);
    if (verdict.why.empty())
        location.directory = requested;
    else if (!verdict.bothFiles)
        location.error = option + "map1.dat and map2.dat are not both there (" + verdict.why + ")";
    else
        location.error = option + verdict.why;
    return location;
}

} // namespace

MapsLocation loadMaps(const std::string& requested, const std::string& dataDirectory, MapsReading reading,
                      WaterSurface& surface)
{
    if (!requested.empty())
        return loadRequested(requested, reading, surface);
    MapsLocation location;
    std::error_code ignored;
    const fs::path here = fs::current_path(ignored);
    const MapsVerdict hereVerdict = judge(here, reading, surface);
    if (hereVerdict.why.empty()) {
        location.directory = here;
        return location;
    }
    // A directory without any map file has nothing to explain.
    if (holdsAnyMapFile(here))
        location.unusedHere = hereVerdict.why;
    const MapsVerdict dataVerdict = judge(dataDirectory, reading, surface);
    if (dataVerdict.why.empty())
        location.directory = dataDirectory;
    else if (!holdsAnyMapFile(dataDirectory))
        location.error = "map1.dat and map2.dat are neither in the current directory nor in " + dataDirectory
            + "; name their directory with --maps";
    else
        location.error = "no usable map1.dat and map2.dat in the current directory, and those in " + dataDirectory
            + " cannot be used (" + dataVerdict.why + "); name a directory of good ones with --maps";
    return location;
}

} // namespace vellmar
