// Identifiers of the settings dialog and its controls, shared by its resource script and its code.
#pragma once

#define IDD_SETTINGS 100
#define IDC_RATE 101
#define IDC_FRAME_CAP 102
#define IDC_SHOW_FRAME_RATE 103
#define IDC_ABOUT 104
#define IDC_FILL_SCREEN 105
