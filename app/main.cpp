// The vellmar demo: console report, board classification, window, water surface, main loop.
#include "app/appState.h"
#include "app/displayMode.h"
#include "app/handlers.h"
#include "app/readout.h"
#include "board/classify.h"
#include "board/drawingPath.h"
#include "board/startupReport.h"
#include "frame/frameClock.h"
#include "platform/allocatorSettings.h"
#include "platform/screenDensity.h"
#include "render/multitexture.h"
#include "render/surfaceFeed.h"
#include "water/waterSurface.h"

#include <GL/freeglut.h>
#ifdef VELLMAR_X11_WINDOW
#include "app/x11Window.h"
#endif

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

using namespace vellmar;

namespace {

constexpr std::size_t textCapacity = 1024;

// Copies a GL string, cut to fit the buffer; a missing string reads as empty.
void copyGlText(char (&buffer)[textCapacity], GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    std::snprintf(buffer, textCapacity, "%s", text != nullptr ? text : "");
}

[[noreturn]] void failToOpenWindow()
{
    std::fputs("Error, couldn't open window\n", stderr);
    std::exit(-1);
}

// freeglut never returns 0 for a window it cannot make: it prints its reason and ends the
// process with status 1. Its errors come here instead, so that while the display is opened or a
// window made the demo still ends as it promises, after freeglut's reason; any later error ends
// it as freeglut would have.
// Without an X display (a Wayland session without Xwayland, a terminal without X) freeglut's
// reason is followed by what would give the demo one.
bool makingWindow = false;
bool openingDisplay = false;

void onToolkitError(const char* format, va_list arguments)
{
    std::fputs("freeglut: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
#ifdef VELLMAR_X11_WINDOW
    constexpr std::string_view displayFailure = "failed to open display";
    if (openingDisplay && std::string_view(format).starts_with(displayFailure))
        std::fputs(missingDisplayAdvice(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")).c_str(), stderr);
#endif
    if (makingWindow)
        failToOpenWindow();
    std::exit(EXIT_FAILURE);
}

// The window, with the class and the icon that tie it to the menu entry where the window
// system has them.
int createWindowOrExit(const char* title)
{
    makingWindow = true;
    const int window = glutCreateWindow(title);
    makingWindow = false;
    if (window == 0)
        failToOpenWindow();
#ifdef VELLMAR_X11_WINDOW
    identifyWindow();
#endif
    return window;
}

// The readout's glyphs as tall on a dense screen as on an ordinary one.
void scaleReadoutToScreen()
{
#ifdef VELLMAR_X11_WINDOW
    setReadoutHeight(scaledTextHeight(readoutFontHeight, screenDotsPerInch()));
#endif
}

// VELLMAR_RATE: a fixed simulation rate in steps a second. Unset or empty, one step a frame;
// a value that does not fit says why and leaves one step a frame.
double rateFromEnvironment()
{
    const char* text = std::getenv("VELLMAR_RATE");
    double stepsPerSecond = 0.0;
    const std::string line = takeRate("VELLMAR_RATE", text != nullptr ? text : "", stepsPerSecond);
    if (!line.empty())
        std::printf("%s\n", line.c_str());
    return stepsPerSecond;
}

// Leaves the report on the console a while before the water starts. A page would freeze for the
// whole pause; there the report stays in its panel beside the water.
void pauseAfterReport()
{
#ifndef __EMSCRIPTEN__
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
#endif
}

#ifdef _WIN32
// freeglut's Windows start takes DISPLAY for a Windows display device, fails to open it and says
// so in the report wherever the variable names an X display (WSL, an X server installed): such
// a name, with its colon, is kept from it.
void keepXDisplayFromToolkit()
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && std::strchr(display, ':') != nullptr)
        _putenv("DISPLAY=");
}
#endif

void registerHandlers()
{
    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyboard);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutPassiveMotionFunc(onPassiveMotion);
    if (appState.fullscreenOnlyBoard == 0)
        glutVisibilityFunc(onVisibility);
    else
        glutIdleFunc(onIdle);
}

} // namespace

int main(int argc, char** argv)
{
    // Before the GL allocates anything; should glibc refuse, the demo only runs slower.
    fixAllocatorThresholds();
    // Line-buffered, so the report reaches a pipe or a log as it is printed.
#ifdef _WIN32
    // Windows' C library buffers a "line-buffered" stream fully: unbuffered, each line is written as printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif

    printBanner();
    glutInitErrorFunc(onToolkitError);
#ifdef _WIN32
    keepXDisplayFromToolkit();
#endif
    glutInitWindowPosition(0, 0);
    makingWindow = true; // glutInit opens the display, without which there is no window
    openingDisplay = true;
    glutInit(&argc, argv);
    openingDisplay = false;
    makingWindow = false;
    glutInitDisplayMode(displayMode);
    appState.windowId = createWindowOrExit(argv[0]);
    scaleReadoutToScreen();

    const bool hardwareTnL = classifyRenderer(appState);
    static char vendorText[textCapacity];
    static char rendererText[textCapacity];
    copyGlText(vendorText, GL_VENDOR);
    copyGlText(rendererText, GL_RENDERER);
    const bool onePass = drawsInOnePass(currentBoard(), appState.passRequest);

    if (appState.fullscreenOnlyBoard) {
        glutDestroyWindow(appState.windowId);
        // Settings of the driver of these boards; putenv keeps the strings, so they are static.
        static char fullscreenSetting[] = "MESA_GLX_FX=fullscreen";
        static char noSplashSetting[] = "FX_GLIDE_NO_SPLASH=";
        putenv(fullscreenSetting);
        putenv(noSplashSetting);
    }

    std::printf("vendor: %s\n", vendorText);
    std::printf("model: %s\n", rendererText);
    const MachineClass machine = machineClassFor(hardwareTnL, appState.softwareRenderer);
    for (const char* line : machine.lines)
        if (line != nullptr)
            std::printf("%s", line);

    if (appState.fullscreenOnlyBoard) {
        std::printf("screen resolution (voodoo1/voodoo2): 640x480\n");
    } else {
        appState.screenWidth = glutGet(GLUT_SCREEN_WIDTH);
        appState.screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
        std::printf("screen resolution : %dx%d\n", appState.screenWidth, appState.screenHeight);
        if (const char* advice = adviceFor(appState.videoMemoryMB, appState.screenWidth))
            std::printf("%s%s", adviceWarning, advice);
    }

    std::printf("%s", triangleLine(onePass, machine).c_str());
    // On fullscreen-only boards the first window, and its context, are gone: the lookup waits
    // for the second window.
    if (onePass && !appState.fullscreenOnlyBoard)
        loadMultitextureEntryPoints(glutGetProcAddress);
    const double stepsPerSecond = rateFromEnvironment();

    pauseAfterReport();

    if (appState.fullscreenOnlyBoard) {
        // freeglut refuses a second glutInit, so the window is simply created again.
        glutInitWindowPosition(0, 0);
        glutInitWindowSize(fullscreenOnlyWidth, fullscreenOnlyHeight);
        glutInitDisplayMode(displayMode);
        appState.windowId = createWindowOrExit(argv[0]);
        if (onePass)
            loadMultitextureEntryPoints(glutGetProcAddress);
    }
    if (argc == 1)
        glutFullScreen();
#ifdef __EMSCRIPTEN__
    // Through the page's GL emulation each immediate-mode call is a call into JavaScript: the page
    // draws the water from vertex arrays.
    useSurfaceFeed(SurfaceFeed::vertexArrays, glutGetProcAddress);
#endif

    appState.surface = createSurface(machine.meshLevel, workingFolder, appState.passRequest);
    registerHandlers();
    startFrameClock(stepsPerSecond);
    glutMainLoop();

    delete appState.surface;
    return 0;
}
