// Temporary directories for the tests.
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace vellmar::support {

// Stores the path only once mkdtemp has made the directory, so an empty path tells the destructor
// there is nothing to remove.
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
    // With an error_code, a failed removal cannot throw out of the destructor.
    std::error_code ignored;
    if (!directory.empty())
        std::filesystem::remove_all(directory, ignored);
}

} // namespace vellmar::support
