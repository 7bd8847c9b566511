// Temporary working directories for the tests.
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace vellmar::testing {

ScratchDirectory::ScratchDirectory()
    : previous(std::filesystem::current_path())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vellmar-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
        return;
    }
    directory = pattern;
    std::error_code error;
    std::filesystem::current_path(directory, error);
    if (error)
        ADD_FAILURE() << "cannot enter " << directory << ": " << error.message();
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code error;
    std::filesystem::current_path(previous, error);
    if (!directory.empty())
        std::filesystem::remove_all(directory, error);
}

} // namespace vellmar::testing
