// The version line every program's --version prints, with the project's version.
#include "platform/programVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vellmar;

TEST(ProgramVersion, IsTheProjects)
{
    EXPECT_EQ(versionLine("vellmar-maps"), std::string("vellmar-maps ") + VELLMAR_VERSION + "\n");
}

} // namespace
