// What the demo tells the X desktop about its window, and what it learns from the display: the
// window's class and icon, which taskbars and window lists tie to the menu entry, the screen's
// density for the readout, and why there is no window when there is no X display.
#pragma once

#include <string>

namespace vellmar {

// The class the menu entry names in StartupWMClass.
inline constexpr const char* windowClass = "vellmar";

// WM_CLASS and _NET_WM_ICON on the window of the current GL context (the GLUT window just made).
void identifyWindow();

// The screen's dots per inch, as the desktop sets them for fonts (Xft.dpi) or as its size gives.
double screenDotsPerInch();

// Why no window can be opened when no X display answers, with what a Wayland desktop offers
// instead: lines for standard error, given the DISPLAY and WAYLAND_DISPLAY of the environment
// (null when unset).
std::string missingDisplayAdvice(const char* display, const char* waylandDisplay);

} // namespace vellmar
