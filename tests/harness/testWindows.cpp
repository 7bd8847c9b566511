// Xlib calls on the test's own connection, each flushed with XSync so that the change has
// reached the server when the call returns.
#include "harness/testWindows.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vellmar::x11 {

namespace {

// Makes, changes and closes windows over the connection that an XServer holds. Both window makers
// end in createWith, which creates the window on the root, maps it and waits for the server; they
// differ in the visual, depth and colormap they hand it. The other functions act on an identifier
// that the caller keeps. Nothing is stored here, so the server has to be started before the first
// call and still be connected at the last.
constexpr int depthOfTrueColour = 24;

unsigned long pixelOf(Display* display, Colormap colormap, const Colour& colour)
{
    XColor wanted{};
    // Spreads an 8-bit channel over X's 16 bits so that both ends meet: 255 x 257 = 65535 and 0
    // stays 0, where a shift by 8 would stop at 65280.
    constexpr int toSixteenBits = 257;
    wanted.red = static_cast<unsigned short>(colour.red * toSixteenBits);
    wanted.green = static_cast<unsigned short>(colour.green * toSixteenBits);
    wanted.blue = static_cast<unsigned short>(colour.blue * toSixteenBits);
    wanted.flags = DoRed | DoGreen | DoBlue;
    // XAllocColor writes the pixel value for this colormap into wanted, so the colormap must be
    // the one the window will use.
    XAllocColor(display, colormap, &wanted);
    return wanted.pixel;
}

WindowId createWith(Display* display, Visual* visual, int depth, Colormap colormap, int x, int y, int width,
                    int height, const Colour& background)
{
    XSetWindowAttributes settings{};
    settings.colormap = colormap;
    settings.background_pixel = pixelOf(display, colormap, background);
    // Without a border pixel of its own, a window whose depth differs from the root's is refused
    // with BadMatch, even at border width 0. The colormap is set for the same reason.
    settings.border_pixel = 0;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                                        0, depth, InputOutput, visual, CWColormap | CWBackPixel | CWBorderPixel,
                                        &settings);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

} // namespace

WindowId rootWindow(const XServer& server)
{
    return DefaultRootWindow(server.connection());
}

WindowId createTestWindow(const XServer& server, int width, int height, const Colour& background, int x, int y)
{
    Display* display = server.connection();
    const int screen = DefaultScreen(display);
    return createWith(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                      DefaultColormap(display, screen), x, y, width, height, background);
}

std::optional<WindowId> createWindowWithoutDepthBuffer(const XServer& server, int width, int height,
                                                       const Colour& background)
{
    Display* display = server.connection();
    XVisualInfo wanted{};
    wanted.screen = DefaultScreen(display);
    wanted.depth = depthOfTrueColour;
    wanted.c_class = TrueColor;
    int count = 0;
    // The mask names the fields of wanted that count: screen, depth and class.
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
    std::optional<WindowId> window;
    for (int i = 0; i < count && !window; ++i) {
        int gl = 0;
        int rgba = 0;
        int depthBits = 0;
        glXGetConfig(display, &visuals[i], GLX_USE_GL, &gl);
        glXGetConfig(display, &visuals[i], GLX_RGBA, &rgba);
        glXGetConfig(display, &visuals[i], GLX_DEPTH_SIZE, &depthBits);
        if (gl != 0 && rgba != 0 && depthBits == 0) {
            // The default colormap belongs to the default visual, and a window of another visual
            // needs one made for it. AllocNone is what a TrueColor visual requires.
            const Colormap colormap = XCreateColormap(display, DefaultRootWindow(display), visuals[i].visual, AllocNone);
            window = createWith(display, visuals[i].visual, visuals[i].depth, colormap, 0, 0, width, height, background);
        }
    }
    // With no match Xlib returns null and count stays 0, so the loop above did not run.
    if (visuals != nullptr)
        XFree(visuals);
    return window;
}

void resizeTestWindow(const XServer& server, WindowId window, int width, int height)
{
    XResizeWindow(server.connection(), window, unsigned(width), unsigned(height));
    XSync(server.connection(), False);
}

void destroyTestWindow(const XServer& server, WindowId window)
{
    XDestroyWindow(server.connection(), window);
    XSync(server.connection(), False);
}

void markVirtualRoot(const XServer& server, WindowId window)
{
    Display* display = server.connection();
    const Atom property = XInternAtom(display, "__SWM_VROOT", False);
    // Xlib takes data of format 32 as an array of longs, also where a long has 64 bits. A Window
    // is an unsigned long, so its address can be passed as it is.
    const Window value = window;
    XChangeProperty(display, window, property, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(display, False);
}

void sendDeleteWindow(const XServer& server, WindowId window)
{
    Display* display = server.connection();
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events that client has selected.
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
}

} // namespace vellmar::x11
