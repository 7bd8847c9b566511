// Temporary directories for the tests.
#pragma once

#include <filesystem>

namespace vellmar::testing {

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

// A temporary directory that is the working directory for its lifetime: the surface reads its
// image files from the working directory, so tests control what lies there.
class ScratchDirectory {
public:
    ScratchDirectory();  // fails the running test when the directory cannot be made or entered
    ~ScratchDirectory(); // returns to the previous working directory and removes everything made here
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return directory.path(); }

private:
    std::filesystem::path previous;
    TemporaryDirectory directory;
};

} // namespace vellmar::testing
