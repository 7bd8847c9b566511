// The version every program names in --version, the manual pages and the package: the project's
// own, from CMake's project() (platform/programVersion.cpp is compiled with it).
#pragma once

#include <string>

namespace vellmar {

extern const char* const programVersion;

// The line --version prints: the program's name and the version, as GNU tools begin theirs.
std::string versionLine(const char* program);

} // namespace vellmar
