// command-lines.exe: what a Windows program is given for arguments in letters outside ASCII, for
// the tests under Wine. It prints the ANSI code page, then for each argument its ANSI form
// (main's argv, which the C runtime makes from GetCommandLineA) read back through that code page,
// and whether the narrow open finds a file of that name; then its wide form (from
// GetCommandLineW), and whether the wide open finds it. All in UTF-8:
//   code page 1252
//   ansi ????????.png fails
//   wide картинка.png opens
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8Of(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

std::wstring wideOfAnsi(const char* ansi)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    std::wstring wide(std::size_t(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), size);
    return wide;
}

const char* opens(FILE* file)
{
    if (file == nullptr)
        return "fails";
    std::fclose(file);
    return "opens";
}

} // namespace

int main(int argc, char** argv)
{
    std::printf("code page %u\n", GetACP());
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    for (int i = 1; i < argc; ++i) {
        std::printf("ansi %s %s\n", utf8Of(wideOfAnsi(argv[i]).c_str()).c_str(), opens(std::fopen(argv[i], "rb")));
        if (wide != nullptr && i < wideCount)
            std::printf("wide %s %s\n", utf8Of(wide[i]).c_str(), opens(_wfopen(wide[i], L"rb")));
    }
    LocalFree(wide);
    return 0;
}
