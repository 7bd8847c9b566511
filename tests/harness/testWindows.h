// Windows a test makes on its X server for a screensaver to draw into, as a screensaver daemon
// would: plain top-level windows of one background colour, resized, destroyed, named the virtual
// root, or closed as a window manager closes them.
#pragma once

#include "harness/colour.h"
#include "harness/xServer.h"

#include <optional>

namespace vellmar::x11 {

WindowId rootWindow(const XServer& server);

// A mapped top-level window at (x, y) on the root with the screen's default visual; 0 when it
// cannot be made. Xvfb keeps no hidden content: windows that overlap cover each other's pictures.
WindowId createTestWindow(const XServer& server, int width, int height, const Colour& background, int x = 0,
                          int y = 0);
// At the root's top-left corner, with a visual that GL can draw with but that has no depth buffer; nothing when the
// server offers no such visual.
std::optional<WindowId> createWindowWithoutDepthBuffer(const XServer& server, int width, int height,
                                                       const Colour& background);

void resizeTestWindow(const XServer& server, WindowId window, int width, int height);
void destroyTestWindow(const XServer& server, WindowId window);
// Names window the virtual root in the __SWM_VROOT property, as some desktops do.
void markVirtualRoot(const XServer& server, WindowId window);
// WM_DELETE_WINDOW, the message a window manager sends when the user closes a window.
void sendDeleteWindow(const XServer& server, WindowId window);

} // namespace vellmar::x11
