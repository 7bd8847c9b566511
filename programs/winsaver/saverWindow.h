// The screensaver's window and its OpenGL context: a topmost window over every screen that the
// first key, button or real pointer move closes (/s), or a child of the preview window it is
// given that follows that window's size and goes with it (/p).
#pragma once

#include "programs/winsaver/endingInput.h"
#include "programs/winsaver/saverArguments.h"

#include <windows.h>

#include <string>

namespace vellmar {

struct SaverWindow {
    SaverMode mode = SaverMode::fullscreen;
    HWND parent = nullptr;  // the preview's window
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC context = nullptr;
    int width = 0;          // client area in pixels
    int height = 0;
    bool resized = false;   // the size changed since the projection was last set
    bool showingReason = false; // a failure's message box is up: no input ends the saver
    PointerWatch pointer;
};

// Opens the window for /s or /p and makes its GL context current; false with a reason otherwise.
bool openSaverWindow(const SaverArguments& arguments, SaverWindow& saver, std::string& error);
// Shows why the saver cannot go on in a message box over its window, black beneath, and
// returns once the user has closed the box; input meanwhile goes to the box and ends nothing.
void showReasonOver(SaverWindow& saver, const std::string& text, const char* caption);
// Releases the context and destroys the window, if still there.
void closeSaverWindow(SaverWindow& saver);

// A preview's window may be resized by its owner, which tells no child: the saver's window
// takes the preview's client size. False when the preview window is gone.
bool followPreviewSize(SaverWindow& saver);

} // namespace vellmar
