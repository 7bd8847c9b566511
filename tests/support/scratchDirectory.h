// Temporary directories for the tests.
#pragma once

#include <filesystem>

namespace vellmar::support {

// A fresh, empty temporary directory (its name starts with prefix), removed with everything in it
// at the end.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const char* prefix = "vellmar-test"); // fails the running test when it cannot be made
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return directory; }

private:
    std::filesystem::path directory;
};

} // namespace vellmar::support
