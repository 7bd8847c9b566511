// Choosing, checking and following the saver's window.
#include "programs/saver/saverWindow.h"

#include "programs/saver/xErrors.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace vellmar {

namespace {

// Settles which X window the saver works in and where inside it GL can draw, then follows that
// window until it ends. openSaverWindow picks the source of the target and hands over to
// openGivenWindow, for a window that exists already, or openOwnWindow; both fill the same
// SaverWindow. The caller then polls handleWindowEvents, which keeps the size in that struct
// current, and finishes with closeSaverWindow. The ownTarget and ownDrawable flags set while
// opening decide later which events count and which windows may be destroyed.
constexpr int ownWidth = 1024; // pixels, a window of its own when nothing else is named, as the demo's
constexpr int ownHeight = 768;
constexpr const char* ownTitle = "vellmar-saver";
// Used both in the attribute list for choosing a visual and in the check of an existing window's
// visual, so the two ways to a drawable accept the same depth buffers.
constexpr int minDepthBits = 16;

// What the demo asks GLUT for: RGB, double buffering, a depth buffer.
int waterAttributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1,
                         GLX_DEPTH_SIZE, minDepthBits, None};

std::string hex(Window window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// glXGetConfig returns 0 on success, so each line asks for a successful call and then for a usable
// value. GLX_USE_GL comes first because the other attributes mean something only for a visual that
// GL supports.
bool fitForWater(Display* display, XVisualInfo& visual)
{
    int gl = 0;
    int rgba = 0;
    int doubleBuffer = 0;
    int depthBits = 0;
    return glXGetConfig(display, &visual, GLX_USE_GL, &gl) == 0 && gl != 0
        && glXGetConfig(display, &visual, GLX_RGBA, &rgba) == 0 && rgba != 0
        && glXGetConfig(display, &visual, GLX_DOUBLEBUFFER, &doubleBuffer) == 0 && doubleBuffer != 0
        && glXGetConfig(display, &visual, GLX_DEPTH_SIZE, &depthBits) == 0 && depthBits >= minDepthBits;
}

// The visual of an existing window, when GL can draw the water with it.
std::optional<XVisualInfo> fitVisualOf(Display* display, const XWindowAttributes& attributes)
{
    // The visual's id together with its screen picks out the full XVisualInfo, which the GLX calls
    // take and the window attributes do not hold.
    XVisualInfo wanted = {};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    wanted.screen = XScreenNumberOfScreen(attributes.screen);
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &count);
    std::optional<XVisualInfo> visual;
    if (found != nullptr && count > 0 && fitForWater(display, found[0]))
        visual = found[0];
    if (found != nullptr)
        XFree(found);
    return visual;
}

// Empty when the screen has no visual that meets waterAttributes. The struct is copied before the
// list is freed; the Visual it points to belongs to the display and stays valid.
std::optional<XVisualInfo> chooseWaterVisual(Display* display, int screen)
{
    XVisualInfo* found = glXChooseVisual(display, screen, waterAttributes);
    if (found == nullptr)
        return std::nullopt;
    const XVisualInfo visual = *found;
    XFree(found);
    return visual;
}

// The root as screensavers see it: window managers and desktops that cover the real root with a
// window of their own name it in the __SWM_VROOT property of that window.
Window virtualRoot(Display* display, int screen)
{
    const Window root = RootWindow(display, screen);
    // With True the atom is looked up but not created. None means that no client has ever named
    // the property, so no window can carry it and the children need not be asked.
    const Atom property = XInternAtom(display, "__SWM_VROOT", True);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (property == None || XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0)
        return root;
    Window found = root;
    // Stops at the first child that names another window; when none does, found is still the real
    // root.
    for (unsigned i = 0; i < count && found == root; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A child that has gone meanwhile fails with BadWindow, counted and passed over.
        if (XGetWindowProperty(display, children[i], property, 0, 1, False, XA_WINDOW, &type, &format, &items,
                               &after, &data) == Success && type == XA_WINDOW && format == 32 && items == 1)
            found = *reinterpret_cast<Window*>(data);
        // Xlib may allocate data even when the property is missing or of another type, so it is
        // freed whether or not the value was used.
        if (data != nullptr)
            XFree(data);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Needs window.display and window.visual to be set already, and stores the colormap in window for
// closeSaverWindow to free. The result is only an identifier: XCreateWindow waits for no reply,
// and a refusal by the server arrives later as an X error.
Window createWindow(SaverWindow& window, Window parent, int width, int height, long events, bool overrideRedirect)
{
    window.colormap = XCreateColormap(window.display, parent, window.visual.visual, AllocNone);
    XSetWindowAttributes settings = {};
    settings.colormap = window.colormap;
    // Colormap and border pixel are given explicitly because their defaults are taken from the
    // parent, and the server answers BadMatch when the new window's visual or depth differs from
    // the parent's.
    settings.border_pixel = 0;
    settings.background_pixel = BlackPixel(window.display, window.visual.screen);
    settings.event_mask = events;
    settings.override_redirect = overrideRedirect ? True : False;
    return XCreateWindow(window.display, parent, 0, 0, unsigned(width), unsigned(height), 0, window.visual.depth,
                         InputOutput, window.visual.visual,
                         CWColormap | CWBorderPixel | CWBackPixel | CWEventMask | CWOverrideRedirect, &settings);
}

bool openOwnWindow(SaverWindow& window, std::string& error)
{
    const int screen = DefaultScreen(window.display);
    const std::optional<XVisualInfo> visual = chooseWaterVisual(window.display, screen);
    if (!visual) {
        error = "no OpenGL visual with double buffering and a depth buffer on display " + std::string(DisplayString(window.display));
        return false;
    }
    window.visual = *visual;
    // No larger than the screen, so that all of it can be seen.
    window.width = std::min(ownWidth, DisplayWidth(window.display, screen));
    window.height = std::min(ownHeight, DisplayHeight(window.display, screen));
    window.target = createWindow(window, RootWindow(window.display, screen), window.width, window.height,
                                 StructureNotifyMask | KeyPressMask, false);
    window.drawable = window.target;
    // Both flags are set for one and the same window; closeSaverWindow tells this case from a
    // child by comparing drawable with target.
    window.ownTarget = true;
    window.ownDrawable = true;
    XStoreName(window.display, window.target, ownTitle);
    window.deleteWindow = XInternAtom(window.display, "WM_DELETE_WINDOW", False);
    // Having announced WM_DELETE_WINDOW, the window gets a ClientMessage when the user closes it,
    // and handleWindowEvents can report an orderly end.
    XSetWMProtocols(window.display, window.target, &window.deleteWindow, 1);
    XMapWindow(window.display, window.target);
    return true;
}

// A window named by its identifier or the root: drawn on directly when its visual allows.
bool openGivenWindow(SaverWindow& window, Window target, const std::string& label, std::string& error)
{
    // windowExists goes first so that a wrong identifier becomes a message here. ownTarget stays
    // false on this path, so closeSaverWindow leaves the named window alone.
    XWindowAttributes attributes;
    if (!windowExists(window.display, target) || XGetWindowAttributes(window.display, target, &attributes) == 0) {
        error = label + ": no such window on display " + DisplayString(window.display);
        return false;
    }
    window.target = target;
    window.width = attributes.width;
    window.height = attributes.height;
    // Event masks are kept per client, so this does not disturb what the window's owner selected.
    // Keys are not asked for: only a window of the saver's own ends on a key.
    XSelectInput(window.display, target, StructureNotifyMask);
    if (const std::optional<XVisualInfo> visual = fitVisualOf(window.display, attributes)) {
        window.visual = *visual;
        window.drawable = target;
        return true;
    }
    // The visual must come from the target's own screen, which need not be the default one, since
    // the child is created there.
    const std::optional<XVisualInfo> visual = chooseWaterVisual(window.display, XScreenNumberOfScreen(attributes.screen));
    if (!visual) {
        error = "no OpenGL visual with double buffering and a depth buffer on display " + std::string(DisplayString(window.display));
        return false;
    }
    window.visual = *visual;
    // On the root a child is a top-level window, which no window manager may move or frame.
    const bool onRoot = target == attributes.root;
    // The child starts at the target's corner with its size. For a virtual root onRoot is false,
    // because attributes.root is the real root, and the child is then an ordinary subwindow.
    window.drawable = createWindow(window, target, window.width, window.height, StructureNotifyMask, onRoot);
    window.ownDrawable = true;
    XMapWindow(window.display, window.drawable);
    return true;
}

// The text has the modifiers applied, so Shift+q ends the window as q does, while Ctrl+q yields a
// control character and does not. Escape is recognised by its key symbol.
bool endsOwnWindow(XKeyEvent& key)
{
    char text[8] = "";
    KeySym symbol = NoSymbol;
    const int length = XLookupString(&key, text, sizeof text, &symbol, nullptr);
    return symbol == XK_Escape || (length == 1 && (text[0] == 'q' || text[0] == 'Q'));
}

} // namespace

// The first source given decides alone: with XSCREENSAVER_WINDOW=0x1c00007 and -root, the root is
// never looked up. A value in the variable that cannot be parsed is an error and does not fall
// through to -root.
bool openSaverWindow(Display* display, const SaverOptions& options, const char* environmentWindow,
                     SaverWindow& window, std::string& error)
{
    window.display = display;
    if (options.windowId != 0)
        return openGivenWindow(window, options.windowId, "-window-id " + hex(options.windowId), error);
    if (environmentWindow != nullptr && *environmentWindow != '\0') {
        std::uint32_t id = 0;
        if (!parseWindowId(environmentWindow, id)) {
            error = std::string("XSCREENSAVER_WINDOW: expected a window identifier, hexadecimal (0x...) or decimal, got '")
                + environmentWindow + "'";
            return false;
        }
        return openGivenWindow(window, id, "XSCREENSAVER_WINDOW " + hex(id), error);
    }
    if (options.root) {
        const Window root = virtualRoot(display, DefaultScreen(display));
        return openGivenWindow(window, root, "-root " + hex(root), error);
    }
    return openOwnWindow(window, error);
}

WindowChanges handleWindowEvents(SaverWindow& window)
{
    WindowChanges changes;
    // XPending counts what has arrived, so XNextEvent never blocks here. Several resizes in one
    // call leave the last size and a single resized flag.
    while (XPending(window.display) > 0) {
        XEvent event;
        XNextEvent(window.display, &event);
        switch (event.type) {
        case ConfigureNotify: {
            const XConfigureEvent& configure = event.xconfigure;
            // Moves send ConfigureNotify too, and so does a child when it is resized below;
            // neither changes the target's size.
            if (configure.window != window.target || (configure.width == window.width && configure.height == window.height))
                break;
            window.width = configure.width;
            window.height = configure.height;
            changes.resized = true;
            // X does not resize a child along with its parent, so without this the drawable would
            // keep its old size.
            if (window.drawable != window.target)
                XResizeWindow(window.display, window.drawable, unsigned(window.width), unsigned(window.height));
            break;
        }
        case DestroyNotify:
            if (event.xdestroywindow.window == window.target || event.xdestroywindow.window == window.drawable)
                changes.ended = true;
            break;
        case ClientMessage:
            // The ClientMessage carries the protocol's atom in its first item, which is compared
            // with the one registered in openOwnWindow.
            if (window.ownTarget && Atom(event.xclient.data.l[0]) == window.deleteWindow)
                changes.ended = true;
            break;
        case KeyPress:
            if (window.ownTarget && endsOwnWindow(event.xkey))
                changes.ended = true;
            break;
        default:
            break;
        }
    }
    return changes;
}

void closeSaverWindow(SaverWindow& window)
{
    // The child goes before the colormap it uses. For a window of its own drawable equals target,
    // and this test keeps it from being destroyed twice.
    if (window.ownDrawable && window.drawable != window.target)
        XDestroyWindow(window.display, window.drawable);
    if (window.ownTarget)
        XDestroyWindow(window.display, window.target);
    if (window.colormap != 0)
        XFreeColormap(window.display, window.colormap);
    window.target = 0;
    window.drawable = 0;
    window.colormap = 0;
}

} // namespace vellmar
