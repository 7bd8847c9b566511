// vellmar-saver: the demo's water as a screensaver. Plain Xlib and GLX draw the shared frame into
// the window a screensaver daemon names (or the root, or a window of its own), with the travelling
// sources at a fixed rate, paced to a frame delay, until a stop signal or the window's end.
#include "files/standardOutput.h"
#include "frame/frameState.h"
#include "frame/steadyClock.h"
#include "frame/view.h"
#include "platform/allocatorSettings.h"
#include "platform/programLayout.h"
#include "platform/programVersion.h"
#include "programs/saver/framePacing.h"
#include "programs/saver/saverOptions.h"
#include "programs/saver/saverReadout.h"
#include "programs/saver/saverWindow.h"
#include "programs/saver/xErrors.h"
#include "render/multitexture.h"
#include "saver/saverFrame.h"
#include "saver/saverMaps.h"
#include "saver/saverStart.h"
#include "water/waterSurface.h"

#include <GL/glx.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vellmar;

namespace {

constexpr int usageStatus = 2;

int failWith(const std::string& text, int status = EXIT_FAILURE)
{
    std::fprintf(stderr, "vellmar-saver: %s\n", text.c_str());
    return status;
}

ProcAddress glxLookup(const char* name)
{
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

// Everything the saver holds on the display, released in order at the end.
struct Session {
    Display* display = nullptr;
    SaverWindow window;
    GLXContext context = nullptr;
    std::unique_ptr<WaterSurface> surface;
    GlyphLists readout;

    ~Session()
    {
        if (context != nullptr) {
            freeGlyphLists(readout);
            surface.reset(); // its textures go while the context is current
            glXMakeCurrent(display, None, nullptr);
            glXDestroyContext(display, context);
        }
        if (display != nullptr) {
            closeSaverWindow(window);
            XCloseDisplay(display);
        }
    }
};

// After X errors: the window has gone (the daemon destroyed it), which ends the saver quietly,
// or something is wrong with the drawing, which is reported.
enum class AfterErrors { carryOn, windowGone, failed };

AfterErrors checkErrors(const SaverWindow& window, std::uint64_t& errorsSeen)
{
    if (xErrorCount() == errorsSeen)
        return AfterErrors::carryOn;
    const bool gone = !windowExists(window.display, window.target)
        || (window.drawable != window.target && !windowExists(window.display, window.drawable));
    errorsSeen = xErrorCount();
    return gone ? AfterErrors::windowGone : AfterErrors::failed;
}

// The window's end is quiet only while the display lives: an X server that shuts down destroys
// every window before it closes the connections, and the round trip then meets the lost
// connection instead, which ends the saver with status 1.
int endWithWindow(Display* display)
{
    XSync(display, False);
    return EXIT_SUCCESS;
}

// The frame cycle: one frame, then the wait for the next, following the window meanwhile.
// Returns the exit status.
int runFrames(Session& session, FrameState& state, const SaverOptions& options, int stopDescriptor)
{
    SaverWindow& window = session.window;
    const int xDescriptor = ConnectionNumber(session.display);
    const auto delay = std::chrono::microseconds(options.frameDelayMicroseconds);
    std::uint64_t errorsSeen = xErrorCount();
    auto lastFrame = PacingClock::now();
    while (true) {
        const auto start = PacingClock::now();
        const std::int64_t elapsed = steadyTicksBetween(lastFrame, start);
        lastFrame = start;
        runSaverFrame(state, *session.surface, elapsed, options.showFps ? &session.readout : nullptr, window.width,
                      window.height);
        glXSwapBuffers(session.display, window.drawable);

        WaitEnd end = WaitEnd::xInput;
        while (end == WaitEnd::xInput) {
            end = waitForFrame(start + delay, xDescriptor, stopDescriptor);
            if (end == WaitEnd::stop)
                return EXIT_SUCCESS;
            const WindowChanges changes = handleWindowEvents(window);
            if (changes.ended)
                return endWithWindow(session.display);
            const AfterErrors errors = checkErrors(window, errorsSeen);
            if (errors == AfterErrors::windowGone)
                return endWithWindow(session.display);
            if (errors == AfterErrors::failed)
                return failWith("X error: " + lastXError(session.display));
            if (changes.resized)
                reshapeView(state, window.width, window.height);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    checkStandardOutputAtExit("vellmar-saver");
    SaverOptions options;
    std::string error;
    if (!parseSaverOptions(argc, argv, options, error))
        return failWith(error, usageStatus);
    if (options.showHelp) {
        std::fputs(saverUsage().c_str(), stdout);
        return EXIT_SUCCESS;
    }
    if (options.showVersion) {
        std::fputs(versionLine("vellmar-saver").c_str(), stdout);
        return EXIT_SUCCESS;
    }
    // As the demo runs; should glibc refuse, the frames are only slower.
    fixAllocatorThresholds();
    // Before the GL driver starts its threads, so that they leave the signals to the descriptor.
    const int stopDescriptor = openStopSignals();

    // The maps installed with the saver; the build tree's binary takes the build's.
    const std::optional<std::filesystem::path> maps =
        findSaverMaps({dataDirectory(thisProgram, executablePath())}, error);
    if (!maps)
        return failWith(error);

    catchXErrors();
    // A write to a connection the X server has closed then fails and reaches the handler of a
    // lost connection, instead of ending the saver by SIGPIPE without a word.
    std::signal(SIGPIPE, SIG_IGN);
    Session session;
    session.display = XOpenDisplay(nullptr);
    if (session.display == nullptr) {
        const std::string name = XDisplayName(nullptr);
        return failWith(name.empty() ? "cannot open a display: DISPLAY is not set" : "cannot open display '" + name + "'");
    }
    if (!openSaverWindow(session.display, options, std::getenv("XSCREENSAVER_WINDOW"), session.window, error))
        return failWith(error);
    SaverWindow& window = session.window;
    endWithWindows(session.display, window.target, window.drawable);
    session.context = glXCreateContext(session.display, &window.visual, nullptr, True);
    if (session.context == nullptr || !glXMakeCurrent(session.display, window.drawable, session.context)) {
        // The daemon may destroy its window before the saver has even started drawing.
        if (!windowExists(session.display, window.target))
            return EXIT_SUCCESS;
        return failWith(std::string("cannot draw with OpenGL (GLX) on display ") + DisplayString(session.display));
    }

    FrameState state;
    const int meshLevel = prepareForBoard(state, glxLookup);
    session.surface = loadSaverSurface(*maps, meshLevel, error);
    if (!session.surface)
        return failWith(error);
    if (options.showFps)
        loadSaverReadout(session.display, session.readout); // without a font the readout stays away
    startSteadyClocks(state, options.stepsPerSecond);
    state.viewFit = options.fit;
    reshapeView(state, window.width, window.height);
    return runFrames(session, state, options, stopDescriptor);
}
