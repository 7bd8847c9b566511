// The screensaver's settings kept for each user in the registry, under
// HKEY_CURRENT_USER\Software\Vellmar\Screensaver, as the settings dialog saves them.
#pragma once

#include "programs/winsaver/saverSettings.h"

namespace vellmar {

inline constexpr const wchar_t* settingsKey = L"Software\\Vellmar\\Screensaver";

// The saved settings; any value missing or not readable as its dialog field reads it is the default.
WinSaverSettings loadSettings();
bool saveSettings(const WinSaverSettings& settings);

} // namespace vellmar
