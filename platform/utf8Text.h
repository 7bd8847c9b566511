// Text at the program's edge: inside, paths and messages are UTF-8 strings; a POSIX system takes
// those bytes as they stand, Windows takes any letter only in its wide (UTF-16) form, so there
// they are converted where they cross: the command line, the open calls and the console.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellmar {

// A path named by UTF-8 text (an argument, a folder the reader is given), and a path as UTF-8
// text (for a message, or for the reader). std::filesystem's own conversions between a path and a
// narrow string are not that on Windows: they go through the C library's locale.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Of(const std::filesystem::path& path);

// Writes text on stream, for a line that may name a path: a Windows console gets it through the
// wide console API, which shows every letter whatever the console's code page; a pipe, a file or
// any POSIX stream gets the bytes as they stand.
void writeText(std::FILE* stream, std::string_view text);

#ifdef _WIN32
// The arguments wmain is given, as UTF-8 strings and argv-style pointers to them (a null pointer
// after the last), for a parser of narrow arguments.
class Utf8Arguments {
public:
    Utf8Arguments(int argc, wchar_t** argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    int count() const { return int(texts.size()); }
    char** values() { return pointers.data(); }

private:
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

std::string utf8Of(std::wstring_view wide);
std::wstring wideOf(std::string_view utf8);

// The wide form of utf8 into out, its room kept for the next name; out's text, or null (with
// errno EILSEQ) when utf8 is no UTF-8.
const wchar_t* assignWide(std::wstring& out, std::string_view utf8);

// Into a buffer of capacity characters, for code that allocates nothing: false, with errno
// ENAMETOOLONG, when the text does not fit, or EILSEQ, when utf8 is no UTF-8 (a lone surrogate
// of wide becomes U+FFFD, as in utf8Of).
bool wideInto(const char* utf8, wchar_t* out, std::size_t capacity);
bool utf8Into(const wchar_t* wide, char* out, std::size_t capacity);
#endif

} // namespace vellmar
