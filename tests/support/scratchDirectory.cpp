// Temporary working directories for the tests.
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace vellmar::testing {

TemporaryDirectory::TemporaryDirectory(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
    else
        directory = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    if (!directory.empty())
        std::filesystem::remove_all(directory, ignored);
}

ScratchDirectory::ScratchDirectory()
    : previous(std::filesystem::current_path())
{
    if (directory.path().empty())
        return;
    std::error_code error;
    std::filesystem::current_path(directory.path(), error);
    if (error)
        ADD_FAILURE() << "cannot enter " << directory.path() << ": " << error.message();
}

// The working directory goes back before the directory itself is removed.
ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
}

} // namespace vellmar::testing
