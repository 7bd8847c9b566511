// The dialog's fields filled from the saved settings, and read back on OK.
#include "programs/winsaver/settingsDialog.h"

#include "frame/frameClock.h"
#include "programs/winsaver/saverResourceIds.h"
#include "programs/winsaver/settingsStore.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <utility>

namespace vellmar {

namespace {

constexpr int fieldCapacity = 64; // characters

std::string fieldText(HWND dialog, int field)
{
    char text[fieldCapacity] = {};
    GetDlgItemTextA(dialog, field, text, fieldCapacity);
    return text;
}

void fillFields(HWND dialog, const WinSaverSettings& settings)
{
    SetDlgItemTextA(dialog, IDC_RATE, formatStepsPerSecond(settings.stepsPerSecond).c_str());
    SetDlgItemTextA(dialog, IDC_FRAME_CAP, std::to_string(settings.maxFramesPerSecond).c_str());
    CheckDlgButton(dialog, IDC_SHOW_FRAME_RATE, settings.showFrameRate ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_FILL_SCREEN, settings.fillScreen ? BST_CHECKED : BST_UNCHECKED);
}

// A field that does not read is named in a message box and gets the focus back.
bool refuse(HWND dialog, int field, const std::string& reason)
{
    MessageBoxA(dialog, reason.c_str(), "Vellmar screensaver settings", MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, field));
    return false;
}

bool saveFields(HWND dialog)
{
    WinSaverSettings settings = defaultWinSaverSettings();
    std::string error;
    if (!parseStepsPerSecond(fieldText(dialog, IDC_RATE), settings.stepsPerSecond, error))
        return refuse(dialog, IDC_RATE, error);
    if (!parseFrameCap(fieldText(dialog, IDC_FRAME_CAP), settings.maxFramesPerSecond, error))
        return refuse(dialog, IDC_FRAME_CAP, error);
    settings.showFrameRate = IsDlgButtonChecked(dialog, IDC_SHOW_FRAME_RATE) == BST_CHECKED;
    settings.fillScreen = IsDlgButtonChecked(dialog, IDC_FILL_SCREEN) == BST_CHECKED;
    if (!saveSettings(settings))
        return refuse(dialog, IDC_RATE, "The settings could not be saved in the registry.");
    return true;
}

// The caption and the taskbar show the saver's own icon, at the sizes the system asks for.
void showProgramIcon(HWND dialog)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const auto& [which, metric] : {std::pair{ICON_SMALL, SM_CXSMICON}, std::pair{ICON_BIG, SM_CXICON}}) {
        const int size = GetSystemMetrics(metric);
        const HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_SAVER), IMAGE_ICON, size, size, LR_SHARED);
        if (icon != nullptr)
            SendMessageW(dialog, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

INT_PTR CALLBACK onDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        showProgramIcon(dialog);
        fillFields(dialog, loadSettings());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && saveFields(dialog))
            EndDialog(dialog, IDOK);
        else if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

bool showSettingsDialog(void* owner, std::string& error)
{
    // The manifest asks for the common controls' own look, which they take once registered.
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS),
                                           static_cast<HWND>(owner), onDialogMessage, 0);
    // EndDialog's results are IDOK and IDCANCEL; 0 and -1 say the dialog never opened.
    if (result == IDOK || result == IDCANCEL)
        return true;
    error = "cannot show the settings dialog (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
}

} // namespace vellmar
