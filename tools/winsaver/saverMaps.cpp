// The folder beside the program and the installation folder, in that order.
#include "tools/winsaver/saverMaps.h"

#include <windows.h>

#include <system_error>
#include <vector>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

constexpr DWORD pathCapacity = 32768; // characters: the longest path Windows knows

bool holdsMaps(const fs::path& folder)
{
    // With an error code is_regular_file returns false instead of throwing, so a folder that
    // cannot be read counts as one without maps.
    std::error_code ignored;
    return fs::is_regular_file(folder / "map1.dat", ignored) && fs::is_regular_file(folder / "map2.dat", ignored);
}

fs::path programFolder()
{
    std::vector<wchar_t> name(pathCapacity);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), pathCapacity);
    // A path that does not fit is cut and the returned length equals the capacity, so that case is
    // refused along with failure.
    if (length == 0 || length >= pathCapacity)
        return {};
    return fs::path(std::wstring(name.data(), length)).parent_path();
}

fs::path installationFolder()
{
    std::vector<wchar_t> folder(pathCapacity);
    // RegGetValueW counts in bytes, not characters; it also ends the string with a null, which the
    // conversion to a path below relies on.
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
    // Both folders are looked up before the first is tested; an empty path means the lookup
    // failed.
    for (const fs::path& folder : {programFolder(), installationFolder()}) {
        if (folder.empty())
            continue;
        if (holdsMaps(folder))
            return folder;
        looked += (looked.empty() ? "" : " or ") + folder.string();
    }
    error = "map1.dat and map2.dat are not in " + (looked.empty() ? std::string("any folder known") : looked);
    return std::nullopt;
}

} // namespace vellmar
