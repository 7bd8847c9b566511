// X errors as the saver meets them: Xlib's default handlers print a report and end the process,
// but an error about a window that another client has just destroyed is the normal end of a
// screensaver. Errors are counted instead, and calls that may fail are tried in a trap.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace vellmar {

// Installs the handlers. A lost connection ends the process at once with a line naming the
// display and status 1: the X server ended or was killed under the saver, which no screensaver
// daemon does to end it (it destroys the window or sends SIGTERM).
void catchXErrors();

// The saver's windows: an error that says one of them is gone ends the process at once, quietly,
// with status 0, from the handler itself. The GL driver that met the error would otherwise go on
// drawing with what the failed request left unset (Mesa's software driver takes the window's
// size from a reply that never came).
void endWithWindows(Display* display, Window target, Window drawable);

std::uint64_t xErrorCount();
// The last error, as Xlib words it.
std::string lastXError(Display* display);

// Whether window exists: a round trip whose error, if any, is caught and counted.
bool windowExists(Display* display, Window window);

} // namespace vellmar
