// The version, from the build's VELLMAR_VERSION definition.
#include "platform/programVersion.h"

namespace vellmar {

const char* const programVersion = VELLMAR_VERSION;

std::string versionLine(const char* program)
{
    return std::string(program) + " " + programVersion + "\n";
}

} // namespace vellmar
