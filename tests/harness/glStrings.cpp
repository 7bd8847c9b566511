// A throw-away double-buffered RGB context with depth, the kind the demo asks for, current on
// an unmapped one-pixel window.
#include "harness/glStrings.h"

#include <GL/gl.h>
#include <GL/glx.h>

namespace vellmar::x11 {

// Creates a GLX context on the server's own connection, reads two strings while it is current and
// then frees what it made; without a matching visual or a current context the result is empty.
std::optional<GlStrings> glStringsOn(const XServer& server)
{
    Display* display = server.connection();
    // The depth size is a minimum of one bit, and None ends the list.
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == nullptr)
        return std::nullopt;
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes windowAttributes{};
    // A window whose visual differs from its parent's needs a colormap of that same visual, or
    // XCreateWindow fails with BadMatch.
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    const Window window = XCreateWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                                        CWColormap, &windowAttributes);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);

    std::optional<GlStrings> strings;
    if (context != nullptr && glXMakeCurrent(display, window, context)) {
        const auto text = [](GLenum name) {
            const auto* value = reinterpret_cast<const char*>(glGetString(name));
            return std::string(value != nullptr ? value : "");
        };
        // The strings belong to GL, so they are copied while the context is still current.
        strings = GlStrings{text(GL_VENDOR), text(GL_RENDERER)};
        glXMakeCurrent(display, None, nullptr);
    }
    if (context != nullptr)
        glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFreeColormap(display, windowAttributes.colormap);
    XFree(visual);
    return strings;
}

} // namespace vellmar::x11
