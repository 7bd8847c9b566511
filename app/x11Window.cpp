// Xlib on the window freeglut made: freeglut sets neither a class nor an icon, and says nothing
// of the display's density.
#include "app/x11Window.h"

#include "app/windowIcon.h"
#include "platform/screenDensity.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vellmar {

void identifyWindow()
{
    Display* display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable(); // freeglut draws into the window itself
    if (display == nullptr || window == 0)
        return;
    // The class as both the instance name and the class, so that a desktop matching either finds
    // the entry. Xlib's hint takes writable strings but only reads them.
    char* const name = const_cast<char*>(windowClass);
    XClassHint hint{name, name};
    XSetClassHint(display, window, &hint);
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windowIconData), int(windowIconLength));
    XFlush(display);
}

double screenDotsPerInch()
{
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr)
        return referenceDotsPerInch;
    const char* resources = XResourceManagerString(display);
    const int screen = DefaultScreen(display);
    return dotsPerInch(resources != nullptr ? resources : "", DisplayWidth(display, screen),
                       DisplayWidthMM(display, screen));
}

std::string missingDisplayAdvice(const char* display, const char* waylandDisplay)
{
    const bool noDisplay = display == nullptr || *display == '\0';
    std::string advice = "vellmar draws in an X window and needs an X display";
    if (noDisplay)
        advice += "; DISPLAY is not set";
    advice += ".\n";
    if (noDisplay && waylandDisplay != nullptr && *waylandDisplay != '\0')
        advice += "This Wayland session runs no Xwayland: Wayland desktops provide an X display through it "
                  "(Debian: the xwayland package), and set DISPLAY for the programs they start.\n";
    else
        advice += "A Wayland desktop provides one through Xwayland (Debian: the xwayland package); "
                  "otherwise start vellmar in an X session, or name a display with DISPLAY or -display.\n";
    return advice;
}

} // namespace vellmar
