// UTF-8 text and the system's own forms of it: the bytes themselves on POSIX, UTF-16 on Windows.
#include "platform/utf8Text.h"

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#endif

#include <cerrno>
#include <climits>

namespace vellmar {

#ifdef _WIN32

namespace {

// Windows' converters count in int.
int lengthOf(std::size_t size)
{
    // Clamped because a plain cast of a larger size could come out negative, and the converters
    // take -1 to mean null-terminated text.
    return size > std::size_t(INT_MAX) ? INT_MAX : int(size);
}

} // namespace

// Converts in two passes: the first call, with no output buffer, only measures, and the second
// fills a string of exactly that size. The length is passed explicitly, so no terminator is
// counted.
std::string utf8Of(std::wstring_view wide)
{
    // A lone surrogate, which a Windows name may hold, becomes U+FFFD: the text stays readable.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), lengthOf(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), lengthOf(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring wideOf(std::string_view utf8)
{
    // Without MB_ERR_INVALID_CHARS malformed bytes are replaced rather than refused, unlike in
    // assignWide.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), lengthOf(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), lengthOf(utf8.size()), wide.data(), size);
    return wide;
}

// The returned pointer belongs to out and holds only until out is next changed. Malformed UTF-8
// gives null, with errno set to EILSEQ.
const wchar_t* assignWide(std::wstring& out, std::string_view utf8)
{
    out.clear();
    // The converter returns 0 for zero length, which the check below would take for malformed
    // text.
    if (utf8.empty())
        return out.c_str();
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), lengthOf(utf8.size()), nullptr, 0);
    if (size <= 0) {
        errno = EILSEQ;
        return nullptr;
    }
    out.resize(std::size_t(size)); // within the room an earlier name left: no allocation
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), lengthOf(utf8.size()), out.data(), size);
    return out.c_str();
}

bool wideInto(const char* utf8, wchar_t* out, std::size_t capacity)
{
    // The length -1 converts the terminator too, so capacity must have room for it: "é", two bytes
    // of UTF-8, needs two wchar_t.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out, lengthOf(capacity)) > 0)
        return true;
    errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
    return false;
}

bool utf8Into(const wchar_t* wide, char* out, std::size_t capacity)
{
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, lengthOf(capacity), nullptr, nullptr) > 0)
        return true;
    errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
    return false;
}

Utf8Arguments::Utf8Arguments(int argc, wchar_t** argv)
{
    texts.reserve(std::size_t(argc));
    for (int i = 0; i < argc; ++i)
        texts.push_back(utf8Of(std::wstring_view(argv[i])));
    // Pointers are taken once texts is complete: a short string keeps its characters inside the
    // object, so moving it would leave its pointer dangling.
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(wideOf(text));
}

std::string utf8Of(const std::filesystem::path& path)
{
    // The explicit view selects the wide overload; a bare std::wstring would convert equally well
    // to a path.
    return utf8Of(std::wstring_view(path.native()));
}

#else

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::string(text));
}

std::string utf8Of(const std::filesystem::path& path)
{
    return path.native();
}

#endif

void writeText(std::FILE* stream, std::string_view text)
{
#ifdef _WIN32
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode fails for a file or pipe, so redirected output falls through to fwrite and
    // stays UTF-8.
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        std::fflush(stream); // what went before through the stream's buffer shows first
        const std::wstring wide = wideOf(text);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace vellmar
