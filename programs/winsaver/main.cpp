// vellmar.scr: the demo's water as a Windows screensaver. Plain Win32 and WGL draw the shared
// frame over every screen (/s) or into the preview window Windows' screensaver settings give it
// (/p), at a fixed rate of steps a second and capped in frames a second as vellmar-saver is;
// /c and a start without arguments show the settings dialog. Text inside is UTF-8, the wide
// command line's and the wide file names' letters kept.
#include "frame/frameState.h"
#include "frame/steadyClock.h"
#include "platform/utf8Text.h"
#include "frame/view.h"
#include "programs/winsaver/saverArguments.h"
#include "programs/winsaver/saverMaps.h"
#include "programs/winsaver/saverSettings.h"
#include "programs/winsaver/saverWindow.h"
#include "programs/winsaver/settingsDialog.h"
#include "programs/winsaver/settingsStore.h"
#include "programs/winsaver/wglReadout.h"
#include "render/multitexture.h"
#include "saver/saverFrame.h"
#include "saver/saverStart.h"
#include "water/waterSurface.h"

#include <windows.h>

#include <timeapi.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vellmar;

namespace {

constexpr int usageStatus = 2;
constexpr UINT timerResolutionMilliseconds = 1; // the waits between frames, to the millisecond

using Clock = SteadyClock;

constexpr const char* usageCaption = "Vellmar screensaver";
constexpr const char* failureCaption = "Vellmar screensaver cannot start";

// "vellmar.scr: TEXT" on standard error, where a console or a test reads it.
void sayReason(const std::string& text)
{
    writeText(stderr, "vellmar.scr: " + text + "\n");
}

// A reason goes to standard error and into a message box when the saver runs for the user; a
// preview has nowhere to show one. The text may name a folder in any letters, which only the
// wide box shows.
int failWith(const std::string& text, SaverMode mode, const char* caption, int status = EXIT_FAILURE)
{
    sayReason(text);
    if (mode != SaverMode::preview)
        MessageBoxW(nullptr, wideOf(text).c_str(), wideOf(caption).c_str(),
                    MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    return status;
}

// Once the saver's window covers the screens, the reason is shown over it, and the window stays
// until the user has closed the box.
int failOver(SaverWindow& window, const std::string& text)
{
    sayReason(text);
    if (window.mode != SaverMode::preview && window.window != nullptr)
        showReasonOver(window, text, failureCaption);
    return EXIT_FAILURE;
}

ProcAddress wglLookup(const char* name)
{
    return reinterpret_cast<ProcAddress>(wglGetProcAddress(name));
}

// Everything the saver holds, released in order at the end.
struct Session {
    SaverWindow window;
    std::unique_ptr<WaterSurface> surface;
    GlyphLists readout;

    ~Session()
    {
        if (window.context != nullptr) {
            freeGlyphLists(readout);
            surface.reset(); // its textures go while the context is current
        }
        closeSaverWindow(window);
    }
};

// Handles every waiting message; false once the window has gone.
bool handleMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return false;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

// Waits until the next frame is due, handling input and resizes meanwhile; false once the
// window has gone.
bool waitForFrame(Clock::time_point due)
{
    while (handleMessages()) {
        const auto left = due - Clock::now();
        if (left <= Clock::duration::zero())
            return true;
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(milliseconds), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return false;
}

// The frame cycle: one frame, then the wait for the next. Returns the exit status.
int runFrames(Session& session, FrameState& state, const WinSaverSettings& settings)
{
    SaverWindow& window = session.window;
    const auto delay = std::chrono::microseconds(frameDelayMicroseconds(settings));
    auto lastFrame = Clock::now();
    while (true) {
        const auto start = Clock::now();
        const std::int64_t elapsed = steadyTicksBetween(lastFrame, start);
        lastFrame = start;
        if (!followPreviewSize(window))
            return EXIT_SUCCESS;
        if (window.resized) {
            reshapeView(state, window.width, window.height);
            window.resized = false;
        }
        runSaverFrame(state, *session.surface, elapsed, settings.showFrameRate ? &session.readout : nullptr,
                      window.width, window.height);
        SwapBuffers(window.deviceContext);
        if (!waitForFrame(start + delay))
            return EXIT_SUCCESS;
    }
}

int runSaver(const SaverArguments& arguments)
{
    const WinSaverSettings settings = loadSettings();
    std::string error;
    const std::optional<std::filesystem::path> maps = findWinSaverMaps(error);
    if (!maps)
        return failWith(error, arguments.mode, failureCaption);

    Session session;
    if (!openSaverWindow(arguments, session.window, error)) {
        // Windows may close its preview before the saver has even started drawing.
        if (arguments.mode == SaverMode::preview && !IsWindow(session.window.parent))
            return EXIT_SUCCESS;
        if (session.window.window != nullptr)
            return failOver(session.window, error);
        return failWith(error, arguments.mode, failureCaption);
    }
    FrameState state;
    const int meshLevel = prepareForBoard(state, wglLookup);
    session.surface = loadSaverSurface(*maps, meshLevel, error);
    if (!session.surface)
        return failOver(session.window, error);
    if (settings.showFrameRate)
        loadWglReadout(session.window.deviceContext, session.readout); // without glyphs the readout stays away
    startSteadyClocks(state, settings.stepsPerSecond);
    state.viewFit = viewFitOf(settings);
    reshapeView(state, session.window.width, session.window.height);
    session.window.resized = false;
    return runFrames(session, state, settings);
}

// A window handle that names no window (one that has gone, a typing error) leaves the dialog
// on its own, rather than not showing it at all.
int showSettings(std::uint64_t handle)
{
    auto* owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
    if (owner != nullptr && !IsWindow(owner)) {
        std::fprintf(stderr, "vellmar.scr: no window %llu: the settings open on their own\n",
                     static_cast<unsigned long long>(handle));
        owner = nullptr;
    }
    std::string error;
    if (!showSettingsDialog(owner, error))
        return failWith(error, SaverMode::settings, usageCaption);
    return EXIT_SUCCESS;
}

} // namespace

// The wide command line, whose letters the ANSI one that main would be given may lose; the
// arguments Windows gives are ASCII, but one the user typed may not be.
int wmain(int argc, wchar_t** argv)
{
    Utf8Arguments utf8Arguments(argc, argv);
    SaverArguments arguments;
    std::string error;
    if (!parseSaverArguments(utf8Arguments.count(), utf8Arguments.values(), arguments, error))
        return failWith(error + "\n" + saverArgumentsHelp, SaverMode::settings, usageCaption, usageStatus);
    if (arguments.mode == SaverMode::settings)
        return showSettings(arguments.window);
    timeBeginPeriod(timerResolutionMilliseconds);
    const int status = runSaver(arguments);
    timeEndPeriod(timerResolutionMilliseconds);
    return status;
}
