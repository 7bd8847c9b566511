// Identifiers of vellmar.scr's resources, shared by its resource script and its code.
#pragma once

// Windows' screensaver list shows a saver by its string 1.
#define IDS_SAVER_NAME 1
#define IDI_SAVER 1

#define IDD_SETTINGS 100
#define IDC_RATE 101
#define IDC_FRAME_CAP 102
#define IDC_SHOW_FRAME_RATE 103
#define IDC_ABOUT 104
#define IDC_FILL_SCREEN 105
