// preview-host.exe: a stand-in for the little screen of Windows' screensaver settings, for the
// tests under Wine. It opens a borderless window of one plain colour that the water never shows,
// starts the screensaver it is given with /p and the window's handle, and prints what happens:
//   preview-host SAVER [colon]    "colon" passes the handle as "/p:HWND" instead of "/p HWND"
// It names the size of the screensaver's window in its own whenever that window appears or
// changes ("preview 240x180"): Wine shows no GL drawn into another process's window, so that is
// what the tests can see of the preview. R makes the window larger, ESC destroys it; then it
// waits for the screensaver to end and prints its exit status. Standard output is line by line:
// the test reads it as it comes.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const wchar_t* hostClassName = L"VellmarPreviewHost";
constexpr const wchar_t* hostTitle = L"Vellmar preview host";
constexpr COLORREF background = RGB(255, 0, 255);
constexpr int firstWidth = 240; // pixels, about the size of Windows' own preview
constexpr int firstHeight = 180;
constexpr int largerWidth = 400;
constexpr int largerHeight = 300;
constexpr DWORD saverEndTimeoutMilliseconds = 15000;
constexpr int noStatus = -1;
constexpr UINT_PTR watchTimer = 1;
constexpr UINT watchIntervalMilliseconds = 100;
constexpr const wchar_t* saverClassName = L"VellmarScreensaver";

// The saver's window in the host's, and its size when last printed.
int shownWidth = -1;
int shownHeight = -1;

void reportPreviewSize(HWND host)
{
    const HWND preview = FindWindowExW(host, nullptr, saverClassName, nullptr);
    RECT area = {};
    if (preview == nullptr || !GetClientRect(preview, &area))
        return;
    if (area.right != shownWidth || area.bottom != shownHeight) {
        shownWidth = area.right;
        shownHeight = area.bottom;
        std::printf("preview %dx%d\n", shownWidth, shownHeight);
    }
}

LRESULT CALLBACK onHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        reportPreviewSize(window);
        return 0;
    case WM_KEYDOWN:
        if (wParam == 'R') {
            SetWindowPos(window, nullptr, 0, 0, largerWidth, largerHeight, SWP_NOMOVE | SWP_NOZORDER);
            std::printf("resized to %dx%d\n", largerWidth, largerHeight);
        } else if (wParam == VK_ESCAPE) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        std::printf("preview window destroyed\n");
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND openHostWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = onHostMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(background);
    windowClass.lpszClassName = hostClassName;
    if (RegisterClassW(&windowClass) == 0)
        return nullptr;
    // No frame: the window's picture is its client area, which the preview is to fill.
    return CreateWindowExW(0, hostClassName, hostTitle, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, firstWidth,
                           firstHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
}

bool startSaver(const std::string& saver, HWND window, bool colon, PROCESS_INFORMATION& process)
{
    const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(window));
    std::string command = "\"" + saver + "\" " + (colon ? "/p:" : "/p ") + handle;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
}

int waitForSaver(const PROCESS_INFORMATION& process)
{
    if (WaitForSingleObject(process.hProcess, saverEndTimeoutMilliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        return noStatus;
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return int(status);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "colon") != 0) || argc > 3) {
        std::fprintf(stderr, "usage: preview-host SAVER [colon]\n");
        return 2;
    }
    const HWND window = openHostWindow();
    if (window == nullptr) {
        std::fprintf(stderr, "preview-host: cannot open its window\n");
        return 1;
    }
    PROCESS_INFORMATION process = {};
    if (!startSaver(argv[1], window, argc == 3, process)) {
        std::fprintf(stderr, "preview-host: cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("saver started\n");
    SetTimer(window, watchTimer, watchIntervalMilliseconds, nullptr);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    const int status = waitForSaver(process);
    if (status == noStatus)
        std::printf("saver still running\n");
    else
        std::printf("saver ended with status %d\n", status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
