// The window the saver draws on, chosen as screensaver daemons expect: the one named with
// -window-id, else the one in XSCREENSAVER_WINDOW, else the (virtual) root with -root, else a
// window of its own. GL draws there directly when the window's visual has a double-buffered
// RGBA configuration with a depth buffer, otherwise in a child window that covers it.
#pragma once

#include "programs/saver/saverOptions.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace vellmar {

struct SaverWindow {
    Display* display = nullptr;
    Window target = 0;        // the window named, the root, or the saver's own
    Window drawable = 0;      // where GL draws: target, or a child of it
    bool ownTarget = false;   // target was made here (a window of its own)
    bool ownDrawable = false; // drawable was made here (a child, or the window of its own)
    XVisualInfo visual = {};  // of drawable
    Colormap colormap = 0;    // made here for drawable, or 0
    Atom deleteWindow = 0;    // WM_DELETE_WINDOW, for a window of its own
    int width = 0;            // pixels, of target
    int height = 0;
};

// Picks the target from options and environmentWindow (XSCREENSAVER_WINDOW, null when unset),
// checks that it exists and prepares the drawable. False with a one-line reason otherwise.
bool openSaverWindow(Display* display, const SaverOptions& options, const char* environmentWindow,
                     SaverWindow& window, std::string& error);

// What the window's events asked since the last call.
struct WindowChanges {
    bool resized = false; // width and height hold the new size
    bool ended = false;   // destroyed, or closed by the user
};

// Handles the events already received, without waiting for any.
WindowChanges handleWindowEvents(SaverWindow& window);

// Destroys the windows made here and the colormap; the display stays open.
void closeSaverWindow(SaverWindow& window);

} // namespace vellmar
