// Where vellmar.scr takes map1.dat and map2.dat from: beside itself (the zip, unpacked anywhere),
// else from the folder the installer recorded in the registry, since Windows' screensaver
// settings list only the screensavers in the system folder and the installer puts it there.
#pragma once

#include "water/waterSurface.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vellmar {

// HKEY_LOCAL_MACHINE\Software\Vellmar, value InstallDir: the installation folder.
inline constexpr const wchar_t* installationKey = L"Software\\Vellmar";
inline constexpr const wchar_t* installationValue = L"InstallDir";

// The first of the two folders that holds both maps as files; otherwise nothing, with error as
// findSaverMaps (saver/saverMaps.h) words it.
std::optional<std::filesystem::path> findWinSaverMaps(std::string& error);

} // namespace vellmar
