// What a path names when it is no file to read: the one wording every program uses for a map or
// a picture that is a named pipe, a device, a directory or a link to one. Such a path is never
// opened to read, as a pipe would keep the reader waiting and a device never ends.
#pragma once

#include "water/waterSurface.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace vellmar {

// "a named pipe", "a character device", ...; for any type but a regular file.
inline const char* kindName(std::filesystem::file_type type)
{
    switch (type) {
    case std::filesystem::file_type::directory: return "a directory";
    case std::filesystem::file_type::fifo: return "a named pipe";
    case std::filesystem::file_type::socket: return "a socket";
    case std::filesystem::file_type::character: return "a character device";
    case std::filesystem::file_type::block: return "a block device";
    default: return "not a regular file";
    }
}

// What keeps path from being read as a file, e.g. "a named pipe" or "a link to a character device
// (/dev/zero)"; empty for a regular file or a link to one, and "missing" when there is nothing at path.
inline std::string unusableAs(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code failure;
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

// Why the two map files in folder cannot be read, "map1.dat is a named pipe; map2.dat is missing",
// or empty when both are files.
inline std::string unusableMaps(const std::filesystem::path& folder)
{
    std::string why;
    for (const char* name : {refractionFileName, reflectionFileName})
        if (const std::string problem = unusableAs(folder / name); !problem.empty())
            why += std::string(why.empty() ? "" : "; ") + name + " is " + problem;
    return why;
}

// Whether there is anything at all under either map file's name: a folder without them has
// nothing to explain.
inline bool holdsAnyMapFile(const std::filesystem::path& folder)
{
    for (const char* name : {refractionFileName, reflectionFileName})
        if (unusableAs(folder / name) != "missing")
            return true;
    return false;
}

} // namespace vellmar
