// The folder beside the program and the installation folder, in that order.
#include "programs/winsaver/saverMaps.h"

#include "files/fileKind.h"

#include <windows.h>

#include <vector>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

constexpr DWORD pathCapacity = 32768; // characters: the longest path Windows knows

fs::path programFolder()
{
    std::vector<wchar_t> name(pathCapacity);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), pathCapacity);
    if (length == 0 || length >= pathCapacity)
        return {};
    return fs::path(std::wstring(name.data(), length)).parent_path();
}

fs::path installationFolder()
{
    std::vector<wchar_t> folder(pathCapacity);
    DWORD size = pathCapacity * sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, installationKey, installationValue, RRF_RT_REG_SZ, nullptr, folder.data(),
                     &size) != ERROR_SUCCESS)
        return {};
    return fs::path(folder.data());
}

} // namespace

std::optional<fs::path> findWinSaverMaps(std::string& error)
{
    std::string looked;
    std::string unusable; // the first folder with something under a map's name that is no file
    for (const fs::path& folder : {programFolder(), installationFolder()}) {
        if (folder.empty())
            continue;
        const std::string why = unusableMaps(folder);
        if (why.empty())
            return folder;
        if (unusable.empty() && holdsAnyMapFile(folder))
            unusable = "cannot use the maps in " + folder.string() + ": " + why;
        looked += (looked.empty() ? "" : " or ") + folder.string();
    }
    if (!unusable.empty())
        error = unusable;
    else
        error = "map1.dat and map2.dat are not in " + (looked.empty() ? std::string("any folder known") : looked);
    return std::nullopt;
}

} // namespace vellmar
