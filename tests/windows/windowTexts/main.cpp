// window-texts.exe TITLE: what a window of another program says, for the tests under Wine, which
// cannot read a message box's text through X. It waits for the top-level window titled TITLE,
// then prints the text of each of its child windows (a message box's text, its button), one a
// line, in UTF-8; status 1 when no such window appears in time.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD waitMilliseconds = 60000;
constexpr DWORD pollMilliseconds = 100;
constexpr UINT replyMilliseconds = 5000;
constexpr int textCapacity = 4096; // characters

BOOL CALLBACK printText(HWND child, LPARAM)
{
    wchar_t wide[textCapacity] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(child, WM_GETTEXT, textCapacity, reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG,
                        replyMilliseconds, &length);
    char text[textCapacity * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    std::printf("%s\n", text);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-texts TITLE\n");
        return 2;
    }
    HWND window = nullptr;
    for (DWORD waited = 0; window == nullptr && waited < waitMilliseconds; waited += pollMilliseconds) {
        window = FindWindowW(nullptr, argv[1]);
        if (window == nullptr)
            Sleep(pollMilliseconds);
    }
    if (window == nullptr) {
        std::fprintf(stderr, "window-texts: no window of that title\n");
        return 1;
    }
    EnumChildWindows(window, printText, 0);
    return 0;
}
