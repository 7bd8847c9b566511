// The folders of an installed program, found from its executable.
#include "frame/programLayout.h"

#include <system_error>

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

fs::path executablePath()
{
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored);
}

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
