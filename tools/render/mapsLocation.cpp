// The choice of the maps directory, and the reasons for passing over the current one.
#include "tools/render/mapsLocation.h"

namespace vellmar {

namespace fs = std::filesystem;

namespace {

// Settles on one directory that supplies both map files and puts a refusal into words. locateMaps
// tests a requested directory alone, or else the current directory and then the data directory.
// Both holdsMaps and whyPassedOver rest on unusableAs, where an empty string means the file can be
// used. Only file types are examined; the contents are not read here.
constexpr const char* mapFiles[] = {"map1.dat", "map2.dat"};

const char* kindName(fs::file_type type)
{
    switch (type) {
    case fs::file_type::directory: return "a directory";
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    default: return "not a regular file";
    }
}

bool holdsMaps(const fs::path& directory)
{
    for (const char* name : mapFiles)
        if (!unusableAs(directory / name).empty())
            return false;
    return true;
}

// "map1.dat is a named pipe; map2.dat is missing", or empty when the directory holds no map
// file at all (nothing to explain) or both are usable.
std::string whyPassedOver(const fs::path& directory)
{
    std::string reasons;
    bool anyThere = false;
    for (const char* name : mapFiles) {
        const std::string why = unusableAs(directory / name);
        // A usable file counts as present too, because its empty reason differs from "missing".
        // With a good map1.dat and no map2.dat the result is "map2.dat is missing"; with neither
        // there it is empty.
        anyThere = anyThere || why != "missing";
        if (!why.empty())
            reasons += std::string(reasons.empty() ? "" : "; ") + name + " is " + why;
    }
    return anyThere ? reasons : std::string();
}

} // namespace

std::string unusableAs(const fs::path& path)
{
    std::error_code failure;
    // The link itself is examined first, so a dangling link is told apart from a path with nothing
    // at it.
    const fs::file_status own = fs::symlink_status(path, failure);
    if (failure || !fs::exists(own))
        return "missing";
    if (!fs::is_symlink(own))
        return fs::is_regular_file(own) ? std::string() : kindName(own.type());
    const fs::file_status target = fs::status(path, failure);
    if (failure || !fs::exists(target)) {
        std::error_code ignored;
        return "a link to nothing (" + fs::read_symlink(path, ignored).string() + ")";
    }
    if (fs::is_regular_file(target))
        return {};
    return std::string("a link to ") + kindName(target.type()) + " (" + fs::canonical(path, failure).string() + ")";
}

MapsLocation locateMaps(const std::string& requested, const std::string& dataDirectory)
{
    MapsLocation location;
    std::error_code ignored;
    if (!requested.empty()) {
        if (holdsMaps(requested)) {
            location.directory = requested;
        } else {
            // A requested directory is final: when it fails, the other places are not tried.
            const std::string why = whyPassedOver(requested);
            location.error = "--maps " + requested + ": map1.dat and map2.dat are not both there"
                + (why.empty() ? std::string() : " (" + why + ")");
        }
        return location;
    }
    const fs::path here = fs::current_path(ignored);
    if (holdsMaps(here)) {
        location.directory = here;
        return location;
    }
    // This stays filled even when the data directory then serves, so a result can carry both a
    // directory and this explanation.
    location.unusedHere = whyPassedOver(here);
    if (holdsMaps(dataDirectory))
        location.directory = dataDirectory;
    else
        location.error = "map1.dat and map2.dat are neither in the current directory nor in " + dataDirectory
            + "; name their directory with --maps";
    return location;
}

} // namespace vellmar
