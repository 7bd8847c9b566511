// Where a program finds the files installed with it (the maps, the clip module): relative to its
// own executable, so that an installation works under any prefix, moved afterwards or unpacked
// anywhere. Only the binary built in the build tree looks in the build tree instead.
#pragma once

#include <filesystem>

namespace vellmar {

// One program's layout. CMake writes it for each installed program from the same folders its
// install rules use (cmake/ProgramLayout.cmake), so the two cannot disagree.
struct ProgramLayout {
    const char* dataFromExecutable;    // the data folder, from the executable's folder ("../share/vellmar")
    const char* modulesFromExecutable; // the modules' folder, likewise ("../lib/vellmar")
    const char* buildExecutable;       // the binary of the build tree; empty in a release build
    const char* buildData;             // the build tree's data folder, for that binary only
    const char* buildModules;          // the build tree's modules folder, likewise
};

// The layout of the running program, defined in the source file CMake generates for it.
extern const ProgramLayout thisProgram;

// The running program's own file, from /proc/self/exe; empty if the kernel cannot say.
std::filesystem::path executablePath();

// Where the program at executable finds its data and its modules: absolute and without "..".
std::filesystem::path dataDirectory(const ProgramLayout& layout, const std::filesystem::path& executable);
std::filesystem::path moduleDirectory(const ProgramLayout& layout, const std::filesystem::path& executable);

} // namespace vellmar
