// The folder beside the program and the installation folder, in that order.
#include "programs/winsaver/saverMaps.h"

#include "platform/programLayout.h"
#include "saver/saverMaps.h"

#include <windows.h>

#include <vector>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

constexpr DWORD pathCapacity = 32768; // characters: the longest path Windows knows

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
    return findSaverMaps({executablePath().parent_path(), installationFolder()}, error);
}

} // namespace vellmar
