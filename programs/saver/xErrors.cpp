// Counting X errors instead of ending on the first.
#include "programs/saver/xErrors.h"

#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>

namespace vellmar {

namespace {

// Xlib calls the handlers on the one thread that uses the connection.
std::uint64_t errorCount = 0;
XErrorEvent lastError = {};
XID watched[2] = {}; // the target and the drawable, once chosen
int glxErrorBase = -1;
// The GLX protocol's errors for a drawable or window that does not exist, counted from the
// extension's first error (its header, glxproto.h, needs the X server's own types).
constexpr int glxBadDrawable = 2;
constexpr int glxBadWindow = 12;

bool saysWindowGone(const XErrorEvent& error)
{
    if (error.resourceid == 0 || (error.resourceid != watched[0] && error.resourceid != watched[1]))
        return false;
    const int code = error.error_code;
    return code == BadWindow || code == BadDrawable
        || (glxErrorBase >= 0 && (code == glxErrorBase + glxBadDrawable || code == glxErrorBase + glxBadWindow));
}

int noteError(Display*, XErrorEvent* error)
{
    if (saysWindowGone(*error))
        std::_Exit(EXIT_SUCCESS);
    ++errorCount;
    lastError = *error;
    return 0;
}

// Xlib may not be called again, and nothing is left to release: the line and the status are all
// that remain to give.
int endWithConnection(Display* display)
{
    std::fprintf(stderr, "vellmar-saver: lost the connection to the X server of display %s\n", DisplayString(display));
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void catchXErrors()
{
    XSetErrorHandler(noteError);
    XSetIOErrorHandler(endWithConnection);
}

void endWithWindows(Display* display, Window target, Window drawable)
{
    int eventBase = 0;
    if (!glXQueryExtension(display, &glxErrorBase, &eventBase))
        glxErrorBase = -1;
    watched[0] = target;
    watched[1] = drawable;
}

std::uint64_t xErrorCount()
{
    return errorCount;
}

std::string lastXError(Display* display)
{
    char text[256] = "";
    XGetErrorText(display, lastError.error_code, text, sizeof text);
    return std::string(text) + " (request " + std::to_string(int(lastError.request_code)) + "."
        + std::to_string(int(lastError.minor_code)) + ")";
}

bool windowExists(Display* display, Window window)
{
    const std::uint64_t before = errorCount;
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(display, window, &attributes);
    return status != 0 && errorCount == before;
}

} // namespace vellmar
