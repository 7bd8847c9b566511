// The folders of an installed program, found from its executable.
#include "platform/programLayout.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace vellmar {

namespace fs = std::filesystem;

namespace {

// The build tree's own binary is known by its file, not its path: a copy, an installed program
// or a moved tree is another file and uses the installed layout.
bool isBuildTreeBinary(const ProgramLayout& layout, const fs::path& executable)
{
    std::error_code ignored;
    return *layout.buildExecutable != '\0' && !executable.empty()
        && fs::equivalent(executable, layout.buildExecutable, ignored);
}

fs::path besideExecutable(const fs::path& executable, const char* relative)
{
    return (executable.parent_path() / relative).lexically_normal();
}

} // namespace

#ifdef _WIN32
fs::path executablePath()
{
    constexpr DWORD capacity = 32768; // characters: the longest path Windows knows
    std::vector<wchar_t> name(capacity);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), capacity);
    return length > 0 && length < capacity ? fs::path(std::wstring(name.data(), length)) : fs::path();
}
#else
fs::path executablePath()
{
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored);
}
#endif

fs::path dataDirectory(const ProgramLayout& layout, const fs::path& executable)
{
    if (isBuildTreeBinary(layout, executable))
        return layout.buildData;
    return besideExecutable(executable, layout.dataFromExecutable);
}

fs::path moduleDirectory(const ProgramLayout& layout, const fs::path& executable)
{
    if (isBuildTreeBinary(layout, executable))
        return layout.buildModules;
    return besideExecutable(executable, layout.modulesFromExecutable);
}

} // namespace vellmar
