// Counting X errors instead of ending on the first.
#include "tools/saver/xErrors.h"

#include <cstdlib>

namespace vellmar {

namespace {

// Xlib calls the handlers on the one thread that uses the connection.
std::uint64_t errorCount = 0;
XErrorEvent lastError = {};

int noteError(Display*, XErrorEvent* error)
{
    ++errorCount;
    lastError = *error;
    return 0;
}

int endWithConnection(Display*)
{
    std::_Exit(EXIT_SUCCESS); // Xlib may not be called again; nothing is left to release
}

} // namespace

void catchXErrors()
{
    XSetErrorHandler(noteError);
    XSetIOErrorHandler(endWithConnection);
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
