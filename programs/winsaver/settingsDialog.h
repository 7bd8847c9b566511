// The settings dialog: the water's speed, the frame cap and the readout, saved for the user when
// OK is pressed with values that read; a value that does not is named and the dialog stays.
#pragma once

#include <string>

namespace vellmar {

// owner: the window that asked (/c:HWND), or 0. Returns when the dialog is closed: true, or
// false with Windows' reason when it could not be shown.
bool showSettingsDialog(void* owner, std::string& error);

} // namespace vellmar
