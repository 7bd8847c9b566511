// The window class, the window procedure and the pixel format. One window per process: its
// record is reached from the window procedure through the window's user data.
#include "programs/winsaver/saverWindow.h"

#include "platform/utf8Text.h"
#include "programs/winsaver/saverResourceIds.h"

#include <GL/gl.h>
#include <windowsx.h>

#include <cstdint>

namespace vellmar {

namespace {

// Opens the saver's window with an OpenGL context, answers its messages and takes it down again.
// The window procedure and the frame cycle share one SaverWindow record: messages store the new
// size, the resized flag and the window's end in it, and the cycle reads them between frames.
// Input posts WM_CLOSE, which leads to WM_DESTROY and then to the WM_QUIT that stops the cycle.
// While showingReason is set, input and loss of activation no longer close the window.
constexpr const wchar_t* windowClassName = L"VellmarScreensaver";
constexpr BYTE colourBits = 32;
constexpr BYTE depthBits = 24;

SaverWindow* saverOf(HWND window)
{
    return reinterpret_cast<SaverWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Input on the fullscreen window ends the saver; a preview only looks, and so does a saver
// that shows why it cannot go on.
bool endsSaver(SaverWindow& saver, UINT message, LPARAM lParam)
{
    if (saver.mode != SaverMode::fullscreen || saver.showingReason)
        return false;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        return true;
    case WM_MOUSEMOVE: {
        // The signed macros matter: with a screen left of the primary one, coordinates can be
        // negative, and LOWORD would make 65531 of -5.
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(saver.window, &point);
        // The first move only records the place, so it never ends the saver.
        return saver.pointer.movedFar(point.x, point.y);
    }
    default:
        return false;
    }
}

LRESULT CALLBACK onWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The record's address arrives as the last argument of CreateWindowExW. Storing it this early
    // lets the messages that follow during creation, such as WM_SIZE, reach the record.
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    SaverWindow* saver = saverOf(window);
    // Messages sent before WM_NCCREATE find no record yet and get the default handling.
    if (saver == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    if (endsSaver(*saver, message, lParam)) {
        // Posted, not destroyed on the spot: DefWindowProcW destroys the window when WM_CLOSE is
        // dispatched later.
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    switch (message) {
    case WM_SIZE:
        saver->width = LOWORD(lParam);
        saver->height = HIWORD(lParam);
        // runFrames reshapes the view before its next frame and clears the flag.
        saver->resized = true;
        return 0;
    case WM_SETCURSOR:
        if (saver->mode == SaverMode::fullscreen && !saver->showingReason) {
            SetCursor(nullptr);
            // TRUE stops further handling, which would bring back the class's arrow.
            return TRUE;
        }
        break;
    case WM_ACTIVATEAPP:
        // Another program taking over ends the fullscreen saver, as it ends any screensaver.
        if (saver->mode == SaverMode::fullscreen && wParam == FALSE && !saver->showingReason)
            PostMessageW(window, WM_CLOSE, 0, 0);
        break;
    // Windows uses the low four bits of wParam internally, so they are masked off before
    // comparing.
    case WM_SYSCOMMAND:
        // Windows asks the running saver to start once more: there is one already.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE)
            return 0;
        break;
    case WM_ERASEBKGND:
        if (!saver->showingReason)
            return 1; // the GL covers the whole client area
        break;    // the class's black
    case WM_DESTROY:
        // Clearing the handle keeps closeSaverWindow from releasing or destroying a window that
        // has already gone.
        saver->window = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerWindowClass()
{
    WNDCLASSW windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW; // GL keeps its pixel format on one DC
    windowClass.lpfnWndProc = onWindowMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_SAVER));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = windowClassName;
    // A class this process has registered before counts as success.
    return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND createWindow(SaverWindow& saver, std::string& error)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (saver.mode == SaverMode::preview) {
        RECT area = {};
        // The parent's handle comes from the command line and its window may have closed
        // meanwhile; runSaver then ends quietly.
        if (!GetClientRect(saver.parent, &area)) {
            error = "the preview window is not there";
            return nullptr;
        }
        return CreateWindowExW(0, windowClassName, L"Vellmar preview",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                               area.right - area.left, area.bottom - area.top, saver.parent, nullptr, instance, &saver);
    }
    // Every screen at once: the virtual screen's box.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    // Left and top are negative when a screen lies to the left of or above the primary one.
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return CreateWindowExW(WS_EX_TOPMOST, windowClassName, L"Vellmar screensaver",
                           WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, left, top, width, height,
                           nullptr, nullptr, instance, &saver);
}

bool makeContext(SaverWindow& saver, std::string& error)
{
    saver.deviceContext = GetDC(saver.window);
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = colourBits;
    format.cDepthBits = depthBits;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ChoosePixelFormat(saver.deviceContext, &format);
    // A window's pixel format can be set only once, and it must be set before wglCreateContext.
    if (chosen == 0 || !SetPixelFormat(saver.deviceContext, chosen, &format)) {
        error = "no OpenGL pixel format for the window";
        return false;
    }
    saver.context = wglCreateContext(saver.deviceContext);
    // The context must be current before the caller goes on, since wglGetProcAddress finds nothing
    // without one.
    if (saver.context == nullptr || !wglMakeCurrent(saver.deviceContext, saver.context)) {
        error = "cannot draw with OpenGL in the window";
        return false;
    }
    return true;
}

} // namespace

// On failure, whatever was opened stays in the record: runSaver shows the reason over the window
// if there is one, and closeSaverWindow releases the rest.
bool openSaverWindow(const SaverArguments& arguments, SaverWindow& saver, std::string& error)
{
    // Set before the window exists, because the window procedure reads the mode while
    // CreateWindowExW is still running.
    saver.mode = arguments.mode;
    saver.parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(arguments.window));
    if (!registerWindowClass()) {
        error = "cannot register the window class";
        return false;
    }
    saver.window = createWindow(saver, error);
    if (saver.window == nullptr) {
        // createWindow words the missing preview itself; that text is kept, which relies on error
        // being empty on entry.
        if (error.empty())
            error = "cannot open the window";
        return false;
    }
    RECT area = {};
    GetClientRect(saver.window, &area);
    saver.width = area.right - area.left;
    saver.height = area.bottom - area.top;
    if (!makeContext(saver, error))
        return false;
    if (saver.mode == SaverMode::fullscreen) {
        SetForegroundWindow(saver.window);
        SetFocus(saver.window);
    }
    return true;
}

void showReasonOver(SaverWindow& saver, const std::string& text, const char* caption)
{
    // Set before the box opens: MessageBoxW runs its own message loop, which still delivers
    // messages to the window procedure, and a switch to another program would otherwise close the
    // window under the box.
    saver.showingReason = true;
    // With a context, the last frame is replaced by black. Without one, only the erase requested
    // below paints the window.
    if (saver.context != nullptr) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(saver.deviceContext);
    }
    InvalidateRect(saver.window, nullptr, TRUE);
    // Owned by the saver's window, which is topmost: the box must be too to stay above it. The
    // text, UTF-8, may name a folder in any letters, which only the wide box shows.
    MessageBoxW(saver.window, wideOf(text).c_str(), wideOf(caption).c_str(),
                MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    saver.showingReason = false;
}

// Undoes the opening in reverse: the context is released and deleted before its device context and
// window go. Anything that needs the context, such as the textures ~Session frees, must be gone by
// then.
void closeSaverWindow(SaverWindow& saver)
{
    if (saver.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(saver.context);
        saver.context = nullptr;
    }
    if (saver.window != nullptr) {
        ReleaseDC(saver.window, saver.deviceContext);
        // Sends WM_DESTROY before returning, and its handler sets saver.window to null.
        DestroyWindow(saver.window);
    }
    saver.deviceContext = nullptr;
}

// Called before each frame; false, once the preview's parent has gone, ends runFrames with
// success.
bool followPreviewSize(SaverWindow& saver)
{
    if (saver.mode != SaverMode::preview)
        return true;
    RECT area = {};
    if (!IsWindow(saver.parent) || !GetClientRect(saver.parent, &area))
        return false;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // WM_SIZE is handled before MoveWindow returns, so runFrames sees the new size and the resized
    // flag in the same frame.
    if (width != saver.width || height != saver.height)
        MoveWindow(saver.window, 0, 0, width, height, TRUE); // WM_SIZE follows
    return true;
}

} // namespace vellmar
